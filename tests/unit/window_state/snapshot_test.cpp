/*
 * Checks which window values on_close_requested writes into the component's record. Each case
 * restores the window from kSaved, moves and resizes it, lets its prepare function change states
 * or make a FakeWindow query fail, and compares the record under "main" with the expected one.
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

// Fields run width, height, x, y, prev_x, prev_y, maximized, visible, decorated, fullscreen. Every
// geometry value differs from the 580,270 and 2800x1800 set later, so each expected record shows
// whether a value was taken or kept.
const WindowStateRecord kSaved{1000, 700, 100, 50, 30, 40, false, true, true, false};

struct SnapshotCase {
  const char *name;
  void (*prepare)(FakeWindow &);
  WindowStateRecord expected;
};

class CloseRequestSnapshot : public ::testing::TestWithParam<SnapshotCase> {};

// The window is restored from kSaved, then changed by `prepare`, then asked to close.
TEST_P(CloseRequestSnapshot, TakesTheWindowIntoItsRecord) {
  TempFolder folder;
  testing::write_text(folder.path() / ".window-state.json", print_state_file({{"main", kSaved}}));
  WindowStateComponent component;
  component.load(folder.path());
  FakeWindow window;
  component.on_window_created(window);
  // These are set after on_window_created, so the restore from kSaved does not overwrite them.
  window.position = {580, 270};
  window.size = {2800, 1800};
  GetParam().prepare(window);

  component.on_close_requested(window);

  EXPECT_EQ(component.table().at("main"), GetParam().expected);
}

// When only inner_size fails, fullscreen true is still taken while size and position stay as
// saved. When is_maximized fails, the record stays exactly kSaved.
INSTANTIATE_TEST_SUITE_P(
    WindowState, CloseRequestSnapshot,
    ::testing::Values(
        SnapshotCase{"resting_window_keeps_the_prev_pair",
                     [](FakeWindow &) {},
                     {2800, 1800, 580, 270, 30, 40, false, true, true, false}},
        SnapshotCase{"other_states_are_taken",
                     [](FakeWindow &w) { w.visible = false, w.decorated = false, w.fullscreen = true; },
                     {2800, 1800, 580, 270, 30, 40, false, false, false, true}},
        SnapshotCase{"zero_width_is_never_stored",
                     [](FakeWindow &w) {
                       // Only the width is zero, yet the expected record keeps both saved sizes,
                       // 1000x700, while still taking the position 580,270.
                       w.size = {0, 1800};
                     },
                     {1000, 700, 580, 270, 30, 40, false, true, true, false}},
        SnapshotCase{"zero_height_is_never_stored",
                     [](FakeWindow &w) {
                       w.size = {2800, 0};
                     },
                     {1000, 700, 580, 270, 30, 40, false, true, true, false}},
        SnapshotCase{"minimized_keeps_the_geometry",
                     [](FakeWindow &w) { w.minimized = true, w.visible = false; },
                     {1000, 700, 100, 50, 30, 40, false, false, true, false}},
        SnapshotCase{"maximized_keeps_the_geometry",
                     [](FakeWindow &w) { w.maximized = true; },
                     {1000, 700, 100, 50, 30, 40, true, true, true, false}},
        SnapshotCase{"failing_query_keeps_what_was_taken_before_it",
                     [](FakeWindow &w) { w.fullscreen = true, w.failing = {"inner_size"}; },
                     {1000, 700, 100, 50, 30, 40, false, true, true, true}},
        SnapshotCase{"failing_first_query_changes_nothing",
                     [](FakeWindow &w) { w.fullscreen = true, w.failing = {"is_maximized"}; }, kSaved}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace shell::window_state
