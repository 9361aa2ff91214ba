#pragma once

#include <string>

#include "shell/app.h"

namespace kovrem {

// The menu-event listener: the chosen item's id.
void menu_olayi(shell::App &uygulama, const std::string &kimlik);

} // namespace kovrem
