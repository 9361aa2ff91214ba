/*
 * Tests how WindowStateComponent follows moves and resizes of a restored window into its table.
 * SetUp writes kSaved for "main" into the folder. `created` builds a fresh component with the
 * given settings, loads that file, creates the window and then clears the operation log, so only
 * effects of later events remain. The parameterised cases give the window a decoration, resize,
 * maximize, minimize and full-screen state and a set of failing queries, then check which of one
 * move and one resize reached the record.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>

#include "shell/window_state/state_file.h"
#include "shell/window_state/window_state_component.h"
#include "tests/unit/window_state/fake_window.h"
#include "tests/unit/window_state/temp_folder.h"

namespace shell::window_state {
namespace {

using testing::FakeWindow;
using testing::TempFolder;

// Default settings changed by `change`.
template <class Change> WindowStateSettings settings_with(Change change) {
  WindowStateSettings settings;
  // Settings start from their defaults, so `change` only sets what differs.
  change(settings);
  return settings;
}

const WindowStateRecord kSaved{1000, 700, 100, 50, 30, 40, false, true, true, false};

class Following : public ::testing::Test {
protected:
  void SetUp() override {
    testing::write_text(folder.path() / ".window-state.json", print_state_file({{"main", kSaved}}));
  }

  // A component holding kSaved for "main", with the window created and restored.
  WindowStateComponent &created(WindowStateSettings settings = {}) {
    // emplace destroys any earlier component first, so one test can call created() twice with
    // different settings.
    component.emplace(std::move(settings));
    component->load(folder.path());
    component->on_window_created(window);
    // The restore of kSaved logs its own operations; clearing them lets tests check that the
    // events logged none.
    window.operations.clear();
    return *component;
  }

  TempFolder folder;
  FakeWindow window;
  std::optional<WindowStateComponent> component;
};

// `move_taken` and `resize_taken` say whether on_moved and on_resized should change the record
// under this window state.
struct WindowCondition {
  const char *name;
  bool decorated, resizable, maximized, minimized, fullscreen;
  std::set<std::string> failing;
  bool move_taken, resize_taken;
};

class FollowingConditions : public Following, public ::testing::WithParamInterface<WindowCondition> {};

TEST_P(FollowingConditions, MovesAndResizes) {
  const auto &c = GetParam();
  auto &states = created();
  // These fields are set after creation, so the restore saw the default window and only the event
  // handlers see this condition.
  window.decorated = c.decorated, window.resizable = c.resizable, window.maximized = c.maximized;
  window.minimized = c.minimized, window.fullscreen = c.fullscreen, window.failing = c.failing;

  states.on_moved(window, {-5, 6});
  states.on_resized(window, {640, 480});

  WindowStateRecord expected = kSaved;
  // A taken move first shifts the recorded position (100, 50) into prev_x and prev_y, then stores
  // (-5, 6).
  if (c.move_taken)
    expected.prev_x = 100, expected.prev_y = 50, expected.x = -5, expected.y = 6;
  if (c.resize_taken)
    expected.width = 640, expected.height = 480;
  EXPECT_EQ(states.table().at("main"), expected);
  // Following an event may query the window but never changes it.
  EXPECT_TRUE(window.operations.empty());
}

// A minimized window drops both events, and a maximized one keeps moves but drops resizes. An
// undecorated or non-resizable window counts as not maximized, and full screen is never asked.
// Failing minimize and maximize queries count as false. A failing decoration query counts as
// undecorated, so that maximized window takes the resize too.
INSTANTIATE_TEST_SUITE_P(
    WindowState, FollowingConditions,
    ::testing::Values(
        WindowCondition{"resting", true, true, false, false, false, {}, true, true},
        WindowCondition{"minimized_is_ignored", true, true, false, true, false, {}, false, false},
        WindowCondition{"maximized_ignores_resizes_only", true, true, true, false, false, {}, true, false},
        WindowCondition{
            "maximized_but_undecorated_counts_as_not", false, true, true, false, false, {}, true, true},
        WindowCondition{
            "maximized_but_fixed_size_counts_as_not", true, false, true, false, false, {}, true, true},
        WindowCondition{"full_screen_is_not_consulted", true, true, false, false, true, {}, true, true},
        WindowCondition{"failing_queries_count_as_false",
                        true,
                        true,
                        true,
                        true,
                        false,
                        {"is_minimized", "is_maximized"},
                        true,
                        true},
        WindowCondition{"failing_decoration_query_counts_as_undecorated",
                        true,
                        true,
                        true,
                        false,
                        false,
                        {"is_decorated"},
                        true,
                        true}),
    [](const auto &info) { return std::string(info.param.name); });

// The first move shifts (100, 50) into prev and records (1, 2); the second shifts (1, 2) into prev
// and records (3, 4).
TEST_F(Following, SecondMoveShiftsThePreviousPosition) {
  auto &states = created();
  states.on_moved(window, {1, 2});
  states.on_moved(window, {3, 4});

  const auto record = states.table().at("main");
  EXPECT_EQ((PhysicalPosition{record.prev_x, record.prev_y}), (PhysicalPosition{1, 2}));
  EXPECT_EQ((PhysicalPosition{record.x, record.y}), (PhysicalPosition{3, 4}));
}

// A window manager that changes the frame of a maximized window reports a second move of the
// client area; the frame is still where the first one put it, and the place before stays.
TEST_F(Following, MoveToThePositionAlreadyRecordedKeepsThePreviousOne) {
  // The first move to (0, 0) shifts kSaved's (100, 50) into prev. The second reports the position
  // already recorded, so prev is not overwritten with (0, 0).
  auto &states = created();
  states.on_moved(window, {0, 0});
  states.on_moved(window, {0, 0});

  const auto record = states.table().at("main");
  EXPECT_EQ((PhysicalPosition{record.prev_x, record.prev_y}), (PhysicalPosition{kSaved.x, kSaved.y}));
  EXPECT_EQ((PhysicalPosition{record.x, record.y}), (PhysicalPosition{0, 0}));
}

TEST_F(Following, EventsRaisedDuringARestoreAreIgnored) {
  WindowStateComponent states;
  states.load(folder.path());
  // These callbacks raise events while the restore's own set_position and set_size run, the way a
  // real window reports changes it was asked to make.
  window.after_operation = [&](const std::string &operation) {
    if (operation == "set_position")
      states.on_moved(window, {999, 999});
    if (operation == "set_size")
      states.on_resized(window, {1, 1});
  };

  states.on_window_created(window);

  // The table still holds exactly kSaved, so no event raised inside the restore was recorded.
  EXPECT_EQ(states.table().at("main"), kSaved);
}

TEST_F(Following, EachEventOnlyForItsOwnFlag) {
  // With only the size flag set, a move leaves the record unchanged.
  auto &size_only =
      created(settings_with([](auto &s) { s.flags = {static_cast<std::uint32_t>(StateFlag::size)}; }));
  size_only.on_moved(window, {1, 2});
  EXPECT_EQ(size_only.table().at("main"), kSaved);

  // created() replaces the first component; with only the position flag set, a resize is ignored.
  auto &position_only =
      created(settings_with([](auto &s) { s.flags = {static_cast<std::uint32_t>(StateFlag::position)}; }));
  position_only.on_resized(window, {1, 2});
  EXPECT_EQ(position_only.table().at("main"), kSaved);
}

} // namespace
} // namespace shell::window_state
