#pragma once
// A system message dialog outside the main window, with custom buttons.

#include <optional>
#include <string>
#include <vector>

namespace shell {

enum class DialogLevel { info, warning, error };

struct DialogOptions {
  std::string title;
  std::string text;
  DialogLevel level = DialogLevel::info;
  std::vector<std::string> buttons; // first is the default; empty = one "OK"
};

// The index of the chosen button, or nothing when the dialog was closed without one.
using DialogAnswer = std::optional<std::size_t>;

} // namespace shell
