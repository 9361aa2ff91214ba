#pragma once
// Update checks: in the background, from the menu and from the page.

#include <asio/awaitable.hpp>

#include "shell/app.h"

namespace kovrem {

// Runs silent checks for the life of the process.
asio::awaitable<void> arka_planda_denetle(shell::App uygulama);
// One check that reports every outcome.
asio::awaitable<void> menuden_denetle(shell::App uygulama);
asio::awaitable<void> sayfadan_denetle(shell::App uygulama);

} // namespace kovrem
