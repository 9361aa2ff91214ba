// The component's page commands: tell the file name, restore a window, save now.

#include <cstdint>
#include <limits>

#include <nlohmann/json.hpp>

#include "shell/window_state/window_state_component.h"

namespace shell::window_state {
namespace {

// Parses without exceptions, so malformed JSON and a non-object top value become the same argument
// error.
Result<nlohmann::json> parse_arguments(const std::string &text) {
  auto arguments = nlohmann::json::parse(text, nullptr, false);
  if (arguments.is_discarded() || !arguments.is_object())
    return make_error("invalid arguments: expected an object");
  return arguments;
}

// Requires a non-negative integer no larger than 2^32-1; for example, 4294967296, -1 and 3.0 are
// refused. The value is read as 64-bit before narrowing, so a larger value is caught.
Result<StateFlags> flags_argument(const nlohmann::json &arguments) {
  auto found = arguments.find("flags");
  if (found == arguments.end() || !found->is_number_unsigned() ||
      found->get<std::uint64_t>() > std::numeric_limits<std::uint32_t>::max())
    return make_error("invalid arguments: \"flags\" must be an unsigned 32-bit integer");
  return StateFlags{found->get<std::uint32_t>()};
}

Result<std::string> label_argument(const nlohmann::json &arguments) {
  auto found = arguments.find("label");
  if (found == arguments.end() || !found->is_string())
    return make_error("invalid arguments: \"label\" must be a string");
  return found->get<std::string>();
}

// Success resolves with the JSON text null; failure rejects with the error's text.
void answer(const Responder &reply, const Result<void> &outcome) {
  if (outcome)
    reply.resolve("null");
  else
    reply.reject(outcome.error().text);
}

} // namespace

// Returns false only for commands this component does not handle, letting the caller try others.
// Every handled command answers through `reply` exactly once.
bool WindowStateComponent::command(const CommandCall &call, const Responder &reply, OpenWindows open_windows,
                                   const std::optional<std::filesystem::path> &config_folder) {
  if (call.command == "filename") {
    reply.resolve(nlohmann::json(file_name()).dump());
    return true;
  }
  if (call.command != "restore_state" && call.command != "save_window_state")
    return false;

  auto arguments = parse_arguments(call.args_json);
  if (!arguments) {
    reply.reject(arguments.error().text);
    return true;
  }
  auto flags = flags_argument(*arguments);
  if (!flags) {
    reply.reject(flags.error().text);
    return true;
  }
  // save_window_state needs only the flags; a label is read only for restore_state.
  if (call.command == "save_window_state") {
    answer(reply, save(open_windows, config_folder, *flags));
    return true;
  }

  auto label = label_argument(*arguments);
  if (!label) {
    reply.reject(label.error().text);
    return true;
  }
  // The first open window with the label is restored; when no window matches, the call is rejected
  // with the label.
  for (WindowGeometry *window : open_windows) {
    if (window->label() == *label) {
      answer(reply, restore(*window, *flags));
      return true;
    }
  }
  reply.reject("window not found: " + *label);
  return true;
}

} // namespace shell::window_state
