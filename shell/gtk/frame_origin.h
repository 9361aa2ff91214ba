#pragma once
// Where the window manager's frame around a window is, read from the X server now.

#include <optional>
#include <utility>

#include <gtk/gtk.h>

namespace shell::gtk {

// The root position of the frame around `window`, whose client area is at (client_x, client_y)
// now: the frame extents the window manager announces, taken from there. GDK's own frame position
// may join the extents to a client position cached from the event being handled, out of date when
// events are handled late. The extents may lag behind a change of the frame (one that loses its
// border as it is maximized), but the frame never starts before the window of the root that holds
// it. Nothing off X11 or without announced extents.
std::optional<std::pair<int, int>> frame_origin(GdkWindow *window, int client_x, int client_y);

} // namespace shell::gtk
