#pragma once
// Leaving a window while dialogs over it are open. A modal dialog (a JavaScript panel, a print
// dialog) holds the grab of the window's group, and GTK then drops the window's close request and
// sends every key to the dialog: the user could not close the window or quit while a page keeps
// reopening a panel. The guard takes the close request and the window's quit and close keys before
// the grab does, answers the open dialogs as cancelled, and delivers the request once they are gone.

#include <memory>

#include <gtk/gtk.h>

namespace shell::detail {
class AppCore;
}

namespace shell::gtk {

// Installs the guard in front of GTK's event handling; call once, after GTK is initialized.
void install_leave_guard(std::weak_ptr<detail::AppCore> core);

// Marks the window as being left and answers every dialog over it as cancelled (a panel as closed,
// a print dialog as cancelled). From then on no new panel or print dialog is shown over it.
void end_dialogs(GtkWindow *window);

// True once end_dialogs ran for the window.
bool is_leaving(GtkWindow *window);

} // namespace shell::gtk
