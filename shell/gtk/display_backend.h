#pragma once
// Which GDK backend the shell opens its display with.

namespace shell::gtk {

// Prefers X11 (XWayland on a Wayland desktop), where GTK 3 can read and set a window's position,
// and falls back to the other backends, Wayland among them. A GDK_BACKEND set by the user still
// decides. Must run before GTK opens its display.
void prefer_x11_backend();

} // namespace shell::gtk
