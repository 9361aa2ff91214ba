#pragma once
// GtkMenuBar from a shell::Menu.

#include <memory>
#include <vector>

#include <gtk/gtk.h>

#include "shell/menu.h"

namespace shell::detail {
class AppCore;
}

namespace shell::gtk {

// A new menu bar for `window`, with its accelerators added to the window. Null on failure.
GtkWidget *build_menu_bar(const std::shared_ptr<detail::AppCore> &app, const Menu &menu, GtkWindow *window);

// The shell's default menu, used until the application installs its own.
Menu default_menu(const std::string &app_name);

// The keys of the menu's items that leave a window (quit, close window), as the menu bar binds them.
std::vector<GtkAccelKey> leave_accelerators(const Menu &menu);

// "CmdOrCtrl+R" → GTK accelerator key and modifiers. False when it cannot be read.
bool parse_accelerator(const std::string &text, guint *key, GdkModifierType *mods);

} // namespace shell::gtk
