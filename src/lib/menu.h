#pragma once
// The native menu and the actions it shares with the title channel.

#include "shell/app.h"
#include "shell/menu.h"
#include "shell/window.h"

namespace kovrem {

// The five Turkish submenus.
shell::Menu ana_menu();

// Reloads the main window through the start page.
void yeniden_yukle(shell::App &uygulama);

// Toggles the window's full-screen state.
void tam_ekran_degistir(shell::Window &pencere);

} // namespace kovrem
