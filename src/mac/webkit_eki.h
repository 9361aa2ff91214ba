#pragma once
// Native JavaScript panels and frame printing for the main window's web view.

#include "shell/window.h"

namespace kovrem {

void webkit_eki_uygula(shell::Window &ana_pencere);

} // namespace kovrem
