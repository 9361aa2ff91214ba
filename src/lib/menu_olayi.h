#pragma once
// The menu-event listener of the program's own menu items.

#include <string>

#include "shell/app.h"

namespace kovrem {

// Carries out the chosen item; `kimlik` is its id. Unknown ids are ignored.
void menu_olayi(shell::App &uygulama, const std::string &kimlik);

} // namespace kovrem
