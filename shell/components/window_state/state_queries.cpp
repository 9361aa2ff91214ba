/*
 * Fills a record's truth-valued members from the window, calling each query through a
 * member-function pointer and storing through a data-member pointer, skipping states whose flag is
 * clear.
 */
#include "shell/components/window_state/state_queries.h"

namespace shell::window_state {

Result<void> read_states(WindowGeometry &window, StateFlags flags, std::span<const StateQuery> states,
                         WindowStateRecord &record) {
  for (const auto &state : states) {
    if (!flags.has(state.flag))
      continue;
    auto answer = (window.*state.query)();
    if (!answer)
      return answer.error();
    record.*state.member = *answer;
  }
  return {};
}

} // namespace shell::window_state
