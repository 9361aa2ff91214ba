#pragma once
// Requests of the panel page that travel through the document title.

#include <string>

#include "shell/window.h"

namespace kovrem {

// The main window's document-title-changed handler.
void baslik_degisti(shell::Window &pencere, const std::string &baslik);

// Decodes and carries out one request title.
void kabuk_istegi(shell::Window &pencere, const std::string &baslik);

} // namespace kovrem
