/*
 * Tests the command entry point of WindowStateComponent. Each test sends a command name with JSON
 * arguments through `call`, which wraps them in a CommandCall for the window "main". It returns
 * whether the component took the command, plus the ok flag and payload the responder received. The
 * fixture shares one temporary folder, one fake window and one component, and tests that need
 * stored state write or load the state file in that folder first.
 */
#include <gtest/gtest.h>

#include "shell/window_state/state_file.h"
#include "shell/window_state/window_state_component.h"
#include "tests/unit/window_state/fake_window.h"
#include "tests/unit/window_state/temp_folder.h"

namespace shell::window_state {
namespace {

using testing::FakeWindow;
using testing::TempFolder;

// `handled` is what command() returned, while `ok` and `payload` stay false and empty unless the
// responder ran.
struct Answer {
  bool handled = false;
  bool ok = false;
  std::string payload;
};

class Commands : public ::testing::Test {
protected:
  Answer call(const std::string &command, const std::string &args) {
    Answer answer;
    // The responder writes into `answer` by reference, so the checks only see replies given while
    // command() is running.
    Responder reply([&](bool ok, std::string payload) {
      answer.ok = ok;
      answer.payload = std::move(payload);
    });
    // Only the fixture's window is passed as open, so every command sees exactly one window,
    // labelled "main".
    WindowGeometry *open[] = {&window};
    // The full name carries the "plugin:window-state|" prefix and the bare command name travels
    // beside it; both window strings are "main".
    CommandCall request{"plugin:window-state|" + command, command, args, "", "main", "main"};
    answer.handled = component.command(request, reply, open, folder.path());
    return answer;
  }

  TempFolder folder;
  FakeWindow window;
  WindowStateComponent component;
};

TEST_F(Commands, TellsTheFileName) {
  auto answer = call("filename", "{}");
  EXPECT_TRUE(answer.handled && answer.ok);
  // The payload is JSON text for a string, so the file name arrives wrapped in escaped quotes.
  EXPECT_EQ(answer.payload, "\".window-state.json\"");
}

TEST_F(Commands, SaveNowWritesTheFile) {
  component.on_window_created(window);

  auto answer = call("save_window_state", R"({"flags": 63})");

  EXPECT_TRUE(answer.ok) << answer.payload;
  // read_state_file gives an empty result unless the file exists and parses, so this checks that a
  // readable file was written.
  EXPECT_TRUE(read_state_file(folder.path() / ".window-state.json"));
}

TEST_F(Commands, RestoreAppliesTheRecordWithTheGivenFlags) {
  testing::write_text(folder.path() / ".window-state.json",
                      print_state_file({{"main", {1000, 700, 100, 50, 0, 0, false, true, true, false}}}));
  component.load(folder.path());

  auto answer = call("restore_state", R"({"label": "main", "flags": 1})");

  EXPECT_TRUE(answer.ok) << answer.payload;
  // Only set_size is logged, so flags 1 limits the restore to the size; decorations, position,
  // show and focus are all skipped.
  EXPECT_EQ(window.operations, (std::vector<std::string>{"set_size(1000,700)"}));
}

TEST_F(Commands, BadRequestsAreRefusedOrNotHandled) {
  EXPECT_FALSE(call("unknown", "{}").handled);
  // Each request below names a known command, so it is handled, but the reply must report failure.
  // The failures are an unknown label, a missing label, a negative flag value, unparsable JSON,
  // and 4294967296, one more than the largest unsigned 32-bit value.
  for (const auto &[command, args] : std::initializer_list<std::pair<const char *, const char *>>{
           {"restore_state", R"({"label": "nowhere", "flags": 63})"},
           {"restore_state", R"({"flags": 63})"},
           {"restore_state", R"({"label": "main", "flags": -1})"},
           {"save_window_state", "not json"},
           {"save_window_state", R"({"flags": 4294967296})"},
       }) {
    auto answer = call(command, args);
    EXPECT_TRUE(answer.handled) << command << " " << args;
    EXPECT_FALSE(answer.ok) << command << " " << args;
  }
}

} // namespace
} // namespace shell::window_state
