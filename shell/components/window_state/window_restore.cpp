/*
 * Restores a window from its saved record, or records the window's present state into the shared
 * table when no record is saved. restore_window picks the path. apply_saved pushes the saved
 * settings to the window in a fixed order. current_state reads the window into a fresh record,
 * using read_states for the truth-valued members. Saved position is applied only if the saved
 * rectangle touches a monitor, so a window saved on a display that is now absent keeps its current
 * place.
 */
#include "shell/components/window_state/window_restore.h"

#include "shell/components/window_state/state_queries.h"

#include <cstdint>
#include <vector>

namespace shell::window_state {
namespace {

// Sums in 32-bit signed arithmetic, wrapping as the hardware does.
std::int32_t add32(std::int32_t a, std::uint32_t b) {
  // Unsigned addition avoids signed overflow; for example, x = 2147483600 with width 100 wraps to
  // -2147483596.
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(a) + b);
}

// The test is half-open, so a point on a monitor's right or bottom edge is outside it.
bool lies_on(const MonitorArea &monitor, std::int32_t px, std::int32_t py) {
  const auto left = monitor.position.x;
  const auto top = monitor.position.y;
  return left <= px && px < add32(left, monitor.size.width) && top <= py &&
         py < add32(top, monitor.size.height);
}

// Only the four corners are tested, so a window that covers a monitor with no corner on it counts
// as off-screen.
bool any_corner_on_a_monitor(const WindowStateRecord &saved, const std::vector<MonitorArea> &monitors) {
  const std::int32_t right = add32(saved.x, saved.width);
  const std::int32_t bottom = add32(saved.y, saved.height);
  const std::int32_t corners[4][2] = {
      {saved.x, saved.y}, {right, saved.y}, {saved.x, bottom}, {right, bottom}};
  for (const auto &monitor : monitors) {
    for (const auto &corner : corners) {
      if (lies_on(monitor, corner[0], corner[1]))
        return true;
    }
  }
  return false;
}

Result<void> show_and_focus(WindowGeometry &window) {
  if (auto shown = window.show(); !shown)
    return shown;
  return window.set_focus();
}

Result<void> apply_saved(WindowGeometry &window, const WindowStateRecord &saved, StateFlags flags) {
  if (flags.has(StateFlag::decorated)) {
    if (auto done = window.set_decorations(saved.decorated); !done)
      return done;
  }
  if (flags.has(StateFlag::position)) {
    auto monitors = window.available_monitors();
    if (!monitors)
      return monitors.error();
    if (any_corner_on_a_monitor(saved, *monitors)) {
      const PhysicalPosition target =
          saved.maximized ? PhysicalPosition{saved.prev_x, saved.prev_y} : PhysicalPosition{saved.x, saved.y};
      if (auto done = window.set_position(target); !done)
        return done;
    }
  }
  // Size is set after position and before maximize and full screen, so those act on the window at
  // its restored place and size.
  if (flags.has(StateFlag::size)) {
    if (auto done = window.set_size({saved.width, saved.height}); !done)
      return done;
  }
  if (flags.has(StateFlag::maximized) && saved.maximized) {
    if (auto done = window.maximize(); !done)
      return done;
  }
  if (flags.has(StateFlag::fullscreen)) {
    if (auto done = window.set_fullscreen(saved.fullscreen); !done)
      return done;
  }
  // A saved hidden window is not hidden here; it is simply not shown.
  if (flags.has(StateFlag::visible) && saved.visible)
    return show_and_focus(window);
  return {};
}

// Size is read as the inner size and position as the outer position; prev_x and prev_y keep a
// default-constructed record's values.
Result<WindowStateRecord> current_state(WindowGeometry &window, StateFlags flags) {
  WindowStateRecord record;
  if (flags.has(StateFlag::size)) {
    auto size = window.inner_size();
    if (!size)
      return size.error();
    record.width = size->width;
    record.height = size->height;
  }
  if (flags.has(StateFlag::position)) {
    auto position = window.outer_position();
    if (!position)
      return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  const StateQuery states[] = {
      {StateFlag::maximized, &WindowGeometry::is_maximized, &WindowStateRecord::maximized},
      {StateFlag::visible, &WindowGeometry::is_visible, &WindowStateRecord::visible},
      {StateFlag::decorated, &WindowGeometry::is_decorated, &WindowStateRecord::decorated},
      {StateFlag::fullscreen, &WindowGeometry::is_fullscreen, &WindowStateRecord::fullscreen},
  };
  if (auto read = read_states(window, flags, states, record); !read)
    return read.error();
  return record;
}

} // namespace

Result<void> restore_window(WindowGeometry &window, const std::string &key, StateTable &table,
                            StateFlags flags) {
  // A default record counts as nothing saved, so the window's present state is recorded instead.
  if (auto saved = table.find(key); saved != table.end() && !saved->second.is_default()) {
    const WindowStateRecord record = saved->second;
    return apply_saved(window, record, flags);
  }
  auto recorded = current_state(window, flags);
  if (!recorded)
    return recorded.error();
  // Stored only after every read succeeded. With the visible flag set the window is then shown,
  // even if the recorded state says it was hidden.
  table[key] = *recorded;
  if (flags.has(StateFlag::visible))
    return show_and_focus(window);
  return {};
}

} // namespace shell::window_state
