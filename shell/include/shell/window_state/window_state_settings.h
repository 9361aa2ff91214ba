#pragma once
// How the window-state component is set up by the application that registers it.

#include <functional>
#include <set>
#include <string>

#include "shell/window_state/state_record.h"

namespace shell::window_state {

struct WindowStateSettings {
  // Kinds of state restored, followed and saved.
  StateFlags flags = StateFlags::all();
  // Name of the state file inside the application's configuration folder.
  std::string file_name = ".window-state.json";
  // Windows left alone entirely: no restore, no record, no following.
  std::set<std::string> denied_labels;
  // Windows whose saved state is not applied when they are created; they are still followed and saved.
  std::set<std::string> skipped_labels;
  // When set, a window whose label it answers false for is left alone like a denied one.
  std::function<bool(const std::string &label)> window_filter;
  // When set, maps a window's label to the key of its record; else the label itself is the key.
  std::function<std::string(const std::string &label)> label_mapping;
};

} // namespace shell::window_state
