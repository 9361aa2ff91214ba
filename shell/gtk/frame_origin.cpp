#include "frame_origin.h"

#include <algorithm>

#include <X11/Xatom.h>
#include <gdk/gdkx.h>

namespace shell::gtk {
namespace {

// The child of the root window that holds `window`: the window manager's frame, or the window.
bool top_window(Display *display, Window window, Window *top) {
  for (;;) {
    Window root = 0, parent = 0, *children = nullptr;
    unsigned count = 0;
    if (!XQueryTree(display, window, &root, &parent, &children, &count))
      return false;
    if (children)
      XFree(children);
    if (parent == 0 || parent == root) {
      *top = window;
      return true;
    }
    window = parent;
  }
}

// The root position of the window of the root that holds `window` (the window manager's frame
// window, with any invisible border it has).
std::optional<std::pair<int, int>> holder_origin(GdkWindow *window) {
  GdkDisplay *gdk_display = gdk_window_get_display(window);
  Display *display = GDK_WINDOW_XDISPLAY(window);
  gdk_x11_display_error_trap_push(gdk_display);
  Window top = 0, root = 0;
  int top_x = 0, top_y = 0;
  unsigned width = 0, height = 0, border = 0, depth = 0;
  // A window of the root has its outer corner at the position XGetGeometry gives.
  const bool read = top_window(display, GDK_WINDOW_XID(window), &top) &&
                    XGetGeometry(display, top, &root, &top_x, &top_y, &width, &height, &border, &depth);
  if (gdk_x11_display_error_trap_pop(gdk_display) != 0 || !read)
    return std::nullopt;
  return std::pair{top_x, top_y};
}

// The left and top frame extents that the window manager announces for `window`.
std::optional<std::pair<int, int>> frame_extents(GdkWindow *window) {
  GdkDisplay *gdk_display = gdk_window_get_display(window);
  Display *display = GDK_WINDOW_XDISPLAY(window);
  Atom type = None;
  int format = 0;
  unsigned long count = 0, after = 0;
  unsigned char *data = nullptr;
  gdk_x11_display_error_trap_push(gdk_display);
  const int status =
      XGetWindowProperty(display, GDK_WINDOW_XID(window),
                         gdk_x11_get_xatom_by_name_for_display(gdk_display, "_NET_FRAME_EXTENTS"), 0, 4,
                         False, XA_CARDINAL, &type, &format, &count, &after, &data);
  const bool trapped = gdk_x11_display_error_trap_pop(gdk_display) != 0;
  std::optional<std::pair<int, int>> extents;
  if (status == Success && !trapped && type == XA_CARDINAL && format == 32 && count == 4 && data) {
    // left, right, top, bottom; 32-bit items come as longs
    const auto *values = reinterpret_cast<const long *>(data);
    extents = std::pair{static_cast<int>(values[0]), static_cast<int>(values[2])};
  }
  if (data)
    XFree(data);
  return extents;
}

} // namespace

std::optional<std::pair<int, int>> frame_origin(GdkWindow *window, int client_x, int client_y) {
  if (!GDK_IS_X11_WINDOW(window))
    return std::nullopt;
  const auto extents = frame_extents(window);
  if (!extents)
    return std::nullopt;
  std::pair frame{client_x - extents->first, client_y - extents->second};
  if (const auto holder = holder_origin(window))
    frame = {std::max(frame.first, holder->first), std::max(frame.second, holder->second)};
  return frame;
}

} // namespace shell::gtk
