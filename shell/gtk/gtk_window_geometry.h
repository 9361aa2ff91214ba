/*
 * Declares the WindowGeometry implementation for one WebWindow. Every query and setter returns a
 * Result, and the private gtk() and scale() helpers give it the GtkWindow pointer and the integer
 * factor it works with.
 */
#pragma once
// WindowGeometry over a GtkWindow: logical GTK measures times the window's scale factor.

#include <gtk/gtk.h>

#include "shell/window_geometry.h"

namespace shell::gtk {

class WebWindow;

class GtkWindowGeometry final : public WindowGeometry {
public:
  explicit GtkWindowGeometry(WebWindow &window) : window_(window) {}

  std::string label() const override;
  Result<PhysicalPosition> outer_position() override;
  Result<PhysicalSize> inner_size() override;
  Result<bool> is_maximized() override;
  Result<bool> is_minimized() override;
  Result<bool> is_visible() override;
  Result<bool> is_decorated() override;
  Result<bool> is_resizable() override;
  Result<bool> is_fullscreen() override;
  Result<std::vector<MonitorArea>> available_monitors() override;
  Result<void> set_decorations(bool decorated) override;
  Result<void> set_position(PhysicalPosition outer_position) override;
  Result<void> set_size(PhysicalSize inner_size) override;
  Result<void> maximize() override;
  Result<void> set_fullscreen(bool fullscreen) override;
  Result<void> show() override;
  Result<void> set_focus() override;

private:
  GtkWindow *gtk() const;
  int scale() const;
  // Held by reference, not owned: the WebWindow must outlive this object.
  WebWindow &window_;
};

} // namespace shell::gtk
