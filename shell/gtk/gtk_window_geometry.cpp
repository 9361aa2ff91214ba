/*
 * Reads and changes a GTK window's geometry through its WebWindow, whose GTK window may already be
 * gone. Methods that touch that window first check gtk() and return a "window is gone" error when
 * it is null. Positions and sizes cross from physical pixels outside to GTK's logical pixels
 * inside through the widget's scale factor. Monitor areas come from the default GDK display
 * instead, each scaled by its own monitor's factor.
 */
#include "gtk_window_geometry.h"

#include <algorithm>

#include "web_window.h"

namespace shell::gtk {

namespace {
Error gone() {
  return make_error("the window is gone");
}
} // namespace

GtkWindow *GtkWindowGeometry::gtk() const {
  return window_.gtk_window();
}

// Never below 1, so the divisions in set_position and set_size cannot divide by zero. A gone
// window counts as scale 1.
int GtkWindowGeometry::scale() const {
  return gtk() ? std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(gtk()))) : 1;
}

std::string GtkWindowGeometry::label() const {
  return window_.label();
}

Result<PhysicalPosition> GtkWindowGeometry::outer_position() {
  if (!gtk())
    return gone();
  int x = 0, y = 0;
  gtk_window_get_position(gtk(), &x, &y);
  return PhysicalPosition{x * scale(), y * scale()};
}

Result<PhysicalSize> GtkWindowGeometry::inner_size() {
  if (!gtk())
    return gone();
  int w = 0, h = 0;
  gtk_window_get_size(gtk(), &w, &h);
  // Negative products clamp to 0 before the cast to unsigned.
  return PhysicalSize{static_cast<std::uint32_t>(std::max(0, w * scale())),
                      static_cast<std::uint32_t>(std::max(0, h * scale()))};
}

Result<bool> GtkWindowGeometry::is_maximized() {
  if (!gtk())
    return gone();
  return window_.is_maximized();
}
Result<bool> GtkWindowGeometry::is_minimized() {
  if (!gtk())
    return gone();
  return window_.is_minimized();
}
Result<bool> GtkWindowGeometry::is_visible() {
  if (!gtk())
    return gone();
  return static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(gtk())));
}
Result<bool> GtkWindowGeometry::is_decorated() {
  if (!gtk())
    return gone();
  return static_cast<bool>(gtk_window_get_decorated(gtk()));
}
Result<bool> GtkWindowGeometry::is_resizable() {
  if (!gtk())
    return gone();
  return static_cast<bool>(gtk_window_get_resizable(gtk()));
}
Result<bool> GtkWindowGeometry::is_fullscreen() {
  if (!gtk())
    return gone();
  return window_.is_fullscreen();
}

Result<std::vector<MonitorArea>> GtkWindowGeometry::available_monitors() {
  GdkDisplay *display = gdk_display_get_default();
  if (!display)
    return make_error("no display");
  std::vector<MonitorArea> out;
  // Each monitor scales by its own factor: a 1920x1080 logical monitor at (1920, 0) with factor 2
  // gives position (3840, 0) and size 3840x2160.
  for (int i = 0; i < gdk_display_get_n_monitors(display); ++i) {
    GdkMonitor *monitor = gdk_display_get_monitor(display, i);
    GdkRectangle r{};
    gdk_monitor_get_geometry(monitor, &r);
    int s = std::max(1, gdk_monitor_get_scale_factor(monitor));
    out.push_back(MonitorArea{
        PhysicalPosition{r.x * s, r.y * s},
        PhysicalSize{static_cast<std::uint32_t>(r.width * s), static_cast<std::uint32_t>(r.height * s)},
        static_cast<double>(s)});
  }
  return out;
}

Result<void> GtkWindowGeometry::set_decorations(bool decorated) {
  if (!gtk())
    return gone();
  gtk_window_set_decorated(gtk(), decorated);
  return {};
}

Result<void> GtkWindowGeometry::set_position(PhysicalPosition p) {
  if (!gtk())
    return gone();
  // GTK_WIN_POS_NONE clears any placement policy set earlier, so it does not compete with the
  // explicit move.
  gtk_window_set_position(gtk(), GTK_WIN_POS_NONE);
  // Physical to logical by integer division, so 1001 at scale 2 moves to 500.
  gtk_window_move(gtk(), p.x / scale(), p.y / scale());
  return {};
}

Result<void> GtkWindowGeometry::set_size(PhysicalSize s) {
  if (!gtk())
    return gone();
  // GTK takes no zero size; the minimum-size hints apply in any case.
  int w = std::max(1, static_cast<int>(std::min<std::uint32_t>(s.width, INT32_MAX) / scale()));
  int h = std::max(1, static_cast<int>(std::min<std::uint32_t>(s.height, INT32_MAX) / scale()));
  // A realized window is resized. Before realization the size becomes the default used when the
  // window first appears. At scale 2, a width of 3 gives 1, and so does a width of 0.
  if (gtk_widget_get_realized(GTK_WIDGET(gtk())))
    gtk_window_resize(gtk(), w, h);
  else
    gtk_window_set_default_size(gtk(), w, h);
  return {};
}

namespace {
// Disconnects itself first, so the window is maximized only on its first map-event. Returning
// FALSE lets the event go on to other handlers.
gboolean maximize_once_mapped(GtkWidget *widget, GdkEvent *, gpointer) {
  g_signal_handlers_disconnect_by_func(widget, reinterpret_cast<gpointer>(maximize_once_mapped), nullptr);
  gtk_window_maximize(GTK_WINDOW(widget));
  return FALSE;
}
} // namespace

Result<void> GtkWindowGeometry::maximize() {
  if (!gtk())
    return gone();
  // Some window managers (icewm) take the maximized size of a window that is mapped maximized for
  // its normal size as well; maximized once on screen, it keeps the place and size it was given.
  if (gtk_widget_get_mapped(GTK_WIDGET(gtk())))
    gtk_window_maximize(gtk());
  else
    g_signal_connect(gtk(), "map-event", G_CALLBACK(maximize_once_mapped), nullptr);
  return {};
}

// There is no gtk() check here; the result is whatever WebWindow::set_fullscreen returns.
Result<void> GtkWindowGeometry::set_fullscreen(bool on) {
  return window_.set_fullscreen(on);
}

Result<void> GtkWindowGeometry::show() {
  if (!gtk())
    return gone();
  gtk_widget_show(GTK_WIDGET(gtk()));
  return {};
}

Result<void> GtkWindowGeometry::set_focus() {
  if (!gtk())
    return gone();
  // Shows and raises the window and asks for focus, which the window manager may still refuse.
  gtk_window_present(gtk());
  return {};
}

} // namespace shell::gtk
