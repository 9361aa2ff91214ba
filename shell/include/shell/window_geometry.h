#pragma once
// What a component may ask of and do to one window's geometry and state. All measures are physical
// pixels (logical measures times the display's scale factor); positions are in desktop coordinates,
// the same coordinates in which monitor positions are given. Every operation can fail.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell {

struct PhysicalPosition {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const PhysicalPosition &, const PhysicalPosition &) = default;
};

struct PhysicalSize {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  friend bool operator==(const PhysicalSize &, const PhysicalSize &) = default;
};

struct MonitorArea {
  PhysicalPosition position; // top-left corner
  PhysicalSize size;
  double scale_factor = 1.0;
};

class WindowGeometry {
public:
  virtual ~WindowGeometry() = default;

  virtual std::string label() const = 0;

  // Queries.
  virtual Result<PhysicalPosition> outer_position() = 0; // top-left corner of the frame
  virtual Result<PhysicalSize> inner_size() = 0;         // the content area
  virtual Result<bool> is_maximized() = 0;
  virtual Result<bool> is_minimized() = 0;
  virtual Result<bool> is_visible() = 0;
  virtual Result<bool> is_decorated() = 0;
  virtual Result<bool> is_resizable() = 0;
  virtual Result<bool> is_fullscreen() = 0;
  virtual Result<std::vector<MonitorArea>> available_monitors() = 0;

  // Operations.
  virtual Result<void> set_decorations(bool decorated) = 0;
  virtual Result<void> set_position(PhysicalPosition outer_position) = 0;
  virtual Result<void> set_size(PhysicalSize inner_size) = 0;
  virtual Result<void> maximize() = 0;
  virtual Result<void> set_fullscreen(bool fullscreen) = 0;
  virtual Result<void> show() = 0;
  virtual Result<void> set_focus() = 0;
};

} // namespace shell
