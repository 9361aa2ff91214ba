#pragma once
// Reading the window's truth-valued states into a record.

#include <span>

#include "shell/result.h"
#include "shell/window_geometry.h"
#include "shell/window_state/state_record.h"

namespace shell::window_state {

// One state: its flag, the window's query and the record member it fills.
struct StateQuery {
  StateFlag flag;
  Result<bool> (WindowGeometry::*query)();
  bool WindowStateRecord::*member;
};

// Asks the window, in the given order, for each state whose flag is set and stores the answers;
// stops at the first query that fails, leaving the states read so far in the record.
Result<void> read_states(WindowGeometry &window, StateFlags flags, std::span<const StateQuery> states,
                         WindowStateRecord &record);

} // namespace shell::window_state
