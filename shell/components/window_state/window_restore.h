#pragma once
// Applies a window's saved state to it, or records its current state when nothing is saved.

#include <string>

#include "shell/result.h"
#include "shell/window_geometry.h"
#include "shell/window_state/state_record.h"

namespace shell::window_state {

// With a saved record under `key` that is not the default record, applies it in order: decorations,
// position (only when a corner of the saved rectangle lies on a monitor), size, maximize, full
// screen, show and focus. Otherwise records the window's current state under `key`, then shows and
// focuses it. The first failing window operation ends the restore; what was applied stays, and a
// recorded state is then not stored. The caller holds the restore lock and the table lock.
Result<void> restore_window(WindowGeometry &window, const std::string &key, StateTable &table,
                            StateFlags flags);

} // namespace shell::window_state
