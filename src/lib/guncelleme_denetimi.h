#pragma once
// Update checks: in the background, from the menu and from the page.

#include <string>

#include <asio/awaitable.hpp>

#include "shell/app.h"
#include "shell/dialog.h"

namespace kovrem {

// Runs silent checks for the life of the process.
asio::awaitable<void> arka_planda_denetle(shell::App uygulama);
// One check that reports every outcome.
asio::awaitable<void> menuden_denetle(shell::App uygulama);
asio::awaitable<void> sayfadan_denetle(shell::App uygulama);

// One check with the application's updater and dialogs; completes when it has ended (never after a
// restart).
asio::awaitable<void> guncelleme_denetle(shell::App uygulama, bool sessiz);

// A dialog with the single button "Tamam"; completes when it has closed.
asio::awaitable<void> bilgi_goster(shell::App uygulama, std::string mesaj, std::string baslik,
                                   shell::DialogLevel seviye);

} // namespace kovrem
