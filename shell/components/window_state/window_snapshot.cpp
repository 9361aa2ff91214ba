/*
 * Updates an existing record from the window's present state, keeping the old values of anything
 * not taken. Whenever size or position is wanted, the window is first asked whether it is
 * maximized or minimized. Geometry read while it is maximized or minimized is not stored, so the
 * record keeps the size and place it last had while resting.
 */
#include "shell/components/window_state/window_snapshot.h"

#include "shell/components/window_state/state_queries.h"

namespace shell::window_state {

Result<void> snapshot_window(WindowGeometry &window, WindowStateRecord &record, StateFlags flags) {
  const bool wants_geometry = flags.has(StateFlag::size) || flags.has(StateFlag::position);
  bool maximized = false;
  bool minimized = false;
  // Asked even when the maximized flag is clear, because the geometry check needs the answer.
  if (wants_geometry || flags.has(StateFlag::maximized)) {
    auto answer = window.is_maximized();
    if (!answer)
      return answer.error();
    maximized = *answer;
  }
  if (wants_geometry) {
    auto answer = window.is_minimized();
    if (!answer)
      return answer.error();
    minimized = *answer;
  }

  // Stored before the other states are read, so a failing query after this point leaves it
  // updated.
  if (flags.has(StateFlag::maximized))
    record.maximized = maximized;
  const StateQuery states[] = {
      {StateFlag::fullscreen, &WindowGeometry::is_fullscreen, &WindowStateRecord::fullscreen},
      {StateFlag::decorated, &WindowGeometry::is_decorated, &WindowStateRecord::decorated},
      {StateFlag::visible, &WindowGeometry::is_visible, &WindowStateRecord::visible},
  };
  if (auto read = read_states(window, flags, states, record); !read)
    return read.error();

  const bool resting = !maximized && !minimized;
  if (flags.has(StateFlag::size) && resting) {
    auto size = window.inner_size();
    if (!size)
      return size.error();
    // A zero dimension is ignored; for example, a size of 0 by 600 leaves both the old width and
    // the old height.
    if (size->width != 0 && size->height != 0) {
      record.width = size->width;
      record.height = size->height;
    }
  }
  if (flags.has(StateFlag::position) && resting) {
    auto position = window.outer_position();
    if (!position)
      return position.error();
    record.x = position->x;
    record.y = position->y;
  }
  return {};
}

} // namespace shell::window_state
