#pragma once
// Requests of the panel page that travel through the document title.

#include <memory>
#include <string>

#include <asio/awaitable.hpp>

#include "shell/app.h"
#include "shell/window.h"

namespace kovrem {

// The main window's document-title-changed handler.
void baslik_degisti(shell::Window &pencere, const std::string &baslik);

// Decodes and carries out one request title.
void kabuk_istegi(shell::Window &pencere, const std::string &baslik);

// Prints the window 200 ms later, on the main thread.
asio::awaitable<void> yazdirma_gorevi(shell::App uygulama, std::shared_ptr<shell::Window> pencere);

} // namespace kovrem
