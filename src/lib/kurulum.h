#pragma once

#include "shell/app.h"
#include "shell/result.h"

namespace kovrem {

// The setup step: builds the main window on the start page, then the rest of the running app.
shell::Result<void> kurulum(shell::App &uygulama);

// The main window's settings.
shell::WindowOptions ana_pencere_ayarlari();

} // namespace kovrem
