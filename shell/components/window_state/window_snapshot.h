#pragma once
// Takes a window's current state into its record.

#include "shell/result.h"
#include "shell/window_geometry.h"
#include "shell/window_state/state_record.h"

namespace shell::window_state {

// Size and position are taken only while the window is neither maximized nor minimized, and a size
// with a zero width or height is never stored; "prev_x" and "prev_y" are left alone. A failing query
// ends the snapshot; members set before it keep their new values.
Result<void> snapshot_window(WindowGeometry &window, WindowStateRecord &record, StateFlags flags);

} // namespace shell::window_state
