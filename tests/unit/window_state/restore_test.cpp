/*
 * Tests restore_window on its own, without the component. Each case fills a StateTable for "main"
 * and runs the restore against a FakeWindow with chosen monitors and flags. It then compares the
 * exact operation log and the record left in the table. The cases show the order: decorations,
 * then position when the saved rectangle touches a monitor, size, maximize, full screen, and show
 * and focus when the record is visible. A missing or default record is instead filled from the
 * window's current state. Further tests cover 32-bit wrapping of edge sums, flag filtering and
 * stopping at the first failure.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "shell/components/window_state/window_restore.h"
#include "tests/unit/window_state/fake_window.h"

namespace shell::window_state {
namespace {

using testing::FakeWindow;
using Ops = std::vector<std::string>;

// What the fake window reports before any restore: 2800 x 1800 at (580, 270), shown, decorated.
const WindowStateRecord kAsCreated{2800, 1800, 580, 270, 0, 0, false, true, true, false};
// Differs from kAsCreated in size, position and previous position, so the log shows which saved
// values were applied.
const WindowStateRecord kSaved{1000, 700, 100, 50, 30, 40, false, true, true, false};

// Takes a plain function pointer; the captureless lambdas in the cases convert to it.
WindowStateRecord saved_with(void (*change)(WindowStateRecord &)) {
  WindowStateRecord record = kSaved;
  change(record);
  return record;
}

// An empty `saved` means the table has no "main" at the start. `stored` is the record expected
// afterwards. The default monitor matches the fake window's own.
struct RestoreCase {
  const char *name;
  std::optional<WindowStateRecord> saved;
  Ops operations;
  WindowStateRecord stored;
  std::vector<MonitorArea> monitors{{{0, 0}, {3840, 2160}, 2.0}};
};

class Restore : public ::testing::TestWithParam<RestoreCase> {};

TEST_P(Restore, AppliesTheSavedStateInOrder) {
  const auto &c = GetParam();
  FakeWindow window;
  window.monitors = c.monitors;
  StateTable table;
  // operator[] creates the entry only when the case supplies a record, so otherwise restore_window
  // starts from a table without "main".
  if (c.saved)
    table["main"] = *c.saved;

  // Every flag is on here; filtering by flag is tested separately below.
  ASSERT_TRUE(restore_window(window, "main", table, StateFlags::all()));

  // The log must match in full and in order. A maximized record first moves the window to prev_x,
  // prev_y, sizes it and then maximizes it, but the monitor check still uses x and y, so (9000,
  // 9000) drops the move. A record that is not visible skips show and focus and never hides the
  // window.
  EXPECT_EQ(window.operations, c.operations);
  // Where a record was saved, `stored` equals it, so a restore leaves the record untouched; only a
  // missing or default record is replaced by kAsCreated.
  EXPECT_EQ(table.at("main"), c.stored);
}

// The whole log when there is no usable record: the window is shown and focused and nothing is
// set.
const Ops kShowFocus{"show", "set_focus"};

// The position is applied only when the top-left corner or the corner at (x + width, y + height)
// lies on a monitor, with right and bottom edges excluded. (-900, -600) with 1000 x 700 reaches
// (100, 100) and is kept, while (3840, 0) and (0, 2160) start on an edge and end beyond it. The
// size is applied either way.
INSTANTIATE_TEST_SUITE_P(
    WindowState, Restore,
    ::testing::Values(RestoreCase{"first_start_records_the_window", std::nullopt, kShowFocus, kAsCreated},
                      RestoreCase{"default_record_counts_as_none", WindowStateRecord{}, kShowFocus,
                                  kAsCreated},
                      RestoreCase{"saved_rectangle_on_a_monitor",
                                  kSaved,
                                  {"set_decorations(true)", "set_position(100,50)", "set_size(1000,700)",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  kSaved},
                      RestoreCase{"off_monitor_keeps_the_given_position_but_takes_the_size",
                                  saved_with([](auto &r) { r.x = r.y = 5000; }),
                                  {"set_decorations(true)", "set_size(1000,700)", "set_fullscreen(false)",
                                   "show", "set_focus"},
                                  saved_with([](auto &r) { r.x = r.y = 5000; })},
                      RestoreCase{"only_the_far_corner_on_a_monitor",
                                  saved_with([](auto &r) { r.x = -900, r.y = -600; }),
                                  {"set_decorations(true)", "set_position(-900,-600)", "set_size(1000,700)",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.x = -900, r.y = -600; })},
                      RestoreCase{"right_monitor_edge_is_outside",
                                  saved_with([](auto &r) { r.x = 3840, r.y = 0; }),
                                  {"set_decorations(true)", "set_size(1000,700)", "set_fullscreen(false)",
                                   "show", "set_focus"},
                                  saved_with([](auto &r) { r.x = 3840, r.y = 0; })},
                      RestoreCase{"bottom_monitor_edge_is_outside",
                                  saved_with([](auto &r) { r.x = 0, r.y = 2160; }),
                                  {"set_decorations(true)", "set_size(1000,700)", "set_fullscreen(false)",
                                   "show", "set_focus"},
                                  saved_with([](auto &r) { r.x = 0, r.y = 2160; })},
                      RestoreCase{"on_the_second_monitor",
                                  saved_with([](auto &r) { r.x = 2000, r.y = -1000; }),
                                  {"set_decorations(true)", "set_position(2000,-1000)", "set_size(1000,700)",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.x = 2000, r.y = -1000; }),
                                  {{{0, 0}, {1920, 1080}, 1.0}, {{1920, -1080}, {1920, 1080}, 1.0}}},
                      RestoreCase{"maximized_moves_to_the_prev_pair_then_maximizes",
                                  saved_with([](auto &r) { r.maximized = true; }),
                                  {"set_decorations(true)", "set_position(30,40)", "set_size(1000,700)",
                                   "maximize", "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.maximized = true; })},
                      RestoreCase{"maximized_monitor_test_uses_x_and_y",
                                  saved_with([](auto &r) { r.maximized = true, r.x = r.y = 9000; }),
                                  {"set_decorations(true)", "set_size(1000,700)", "maximize",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.maximized = true, r.x = r.y = 9000; })},
                      RestoreCase{"not_visible_is_neither_shown_nor_hidden",
                                  saved_with([](auto &r) { r.visible = false; }),
                                  {"set_decorations(true)", "set_position(100,50)", "set_size(1000,700)",
                                   "set_fullscreen(false)"},
                                  saved_with([](auto &r) { r.visible = false; })},
                      RestoreCase{"full_screen_after_position_and_size",
                                  saved_with([](auto &r) { r.fullscreen = true; }),
                                  {"set_decorations(true)", "set_position(100,50)", "set_size(1000,700)",
                                   "set_fullscreen(true)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.fullscreen = true; })},
                      RestoreCase{"undecorated",
                                  saved_with([](auto &r) { r.decorated = false; }),
                                  {"set_decorations(false)", "set_position(100,50)", "set_size(1000,700)",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.decorated = false; })},
                      RestoreCase{"zero_size_is_applied_unchanged",
                                  saved_with([](auto &r) { r.width = r.height = 0; }),
                                  {"set_decorations(true)", "set_position(100,50)", "set_size(0,0)",
                                   "set_fullscreen(false)", "show", "set_focus"},
                                  saved_with([](auto &r) { r.width = r.height = 0; })}),
    [](const auto &info) { return std::string(info.param.name); });

// The corner and monitor-edge sums wrap in 32-bit signed arithmetic.
INSTANTIATE_TEST_SUITE_P(
    WrappingSums, Restore,
    ::testing::Values(
        // x + width = INT32_MAX - 99 + 2147483948 comes round to 200, on the monitor.
        RestoreCase{"right_edge_wraps_past_int32_max_onto_a_monitor",
                    saved_with([](auto &r) { r.x = INT32_MAX - 99, r.width = 2147483948u; }),
                    {"set_decorations(true)", "set_position(2147483548,50)", "set_size(2147483948,700)",
                     "set_fullscreen(false)", "show", "set_focus"},
                    saved_with([](auto &r) { r.x = INT32_MAX - 99, r.width = 2147483948u; })},
        RestoreCase{"bottom_edge_wraps_past_int32_max_onto_a_monitor",
                    saved_with([](auto &r) { r.y = INT32_MAX, r.height = 2147483947u; }),
                    {"set_decorations(true)", "set_position(100,2147483647)", "set_size(1000,2147483947)",
                     "set_fullscreen(false)", "show", "set_focus"},
                    saved_with([](auto &r) { r.y = INT32_MAX, r.height = 2147483947u; })},
        // x + width = INT32_MAX + 11 comes round to INT32_MIN + 10.
        RestoreCase{"right_edge_wraps_onto_a_monitor_at_int32_min",
                    saved_with([](auto &r) { r.x = INT32_MAX - 9, r.y = 0, r.width = 20; }),
                    {"set_decorations(true)", "set_position(2147483638,0)", "set_size(20,700)",
                     "set_fullscreen(false)", "show", "set_focus"},
                    saved_with([](auto &r) { r.x = INT32_MAX - 9, r.y = 0, r.width = 20; }),
                    {{{INT32_MIN, 0}, {1920, 1080}, 1.0}}},
        RestoreCase{"rectangle_at_int32_min_on_a_monitor_there",
                    saved_with([](auto &r) { r.x = r.y = INT32_MIN; }),
                    {"set_decorations(true)", "set_position(-2147483648,-2147483648)", "set_size(1000,700)",
                     "set_fullscreen(false)", "show", "set_focus"},
                    saved_with([](auto &r) { r.x = r.y = INT32_MIN; }),
                    {{{INT32_MIN, INT32_MIN}, {1920, 1080}, 1.0}}},
        // The monitor's right edge comes round to INT32_MIN + 1000, so no point lies on it.
        RestoreCase{
            "monitor_whose_edge_wraps_past_int32_max_holds_nothing",
            saved_with([](auto &r) { r.x = INT32_MAX - 500, r.y = 100, r.width = 100; }),
            {"set_decorations(true)", "set_size(100,700)", "set_fullscreen(false)", "show", "set_focus"},
            saved_with([](auto &r) { r.x = INT32_MAX - 500, r.y = 100, r.width = 100; }),
            {{{INT32_MAX - 999, 0}, {2000, 1080}, 1.0}}}),
    [](const auto &info) { return std::string(info.param.name); });

// Only set_size and set_fullscreen appear. The record's maximized state is not applied, and
// decorations, position, show and focus are all skipped, so each of these steps needs its own
// flag.
TEST(Restore, AppliesOnlyTheFlaggedKinds) {
  FakeWindow window;
  StateTable table{{"main", saved_with([](auto &r) { r.maximized = r.fullscreen = true; })}};
  const StateFlags size_and_full_screen{static_cast<std::uint32_t>(StateFlag::size) |
                                        static_cast<std::uint32_t>(StateFlag::fullscreen)};

  ASSERT_TRUE(restore_window(window, "main", table, size_and_full_screen));

  EXPECT_EQ(window.operations, (Ops{"set_size(1000,700)", "set_fullscreen(true)"}));
}

// For a new window only the flagged kind is measured: x and y come from the window, width and
// height stay 0, and decorated stays true although the window is undecorated.
TEST(Restore, RecordsOnlyTheFlaggedKindsOfANewWindow) {
  FakeWindow window;
  window.decorated = false;
  StateTable table;

  ASSERT_TRUE(
      restore_window(window, "main", table, StateFlags{static_cast<std::uint32_t>(StateFlag::position)}));

  EXPECT_EQ(table.at("main"), (WindowStateRecord{0, 0, 580, 270, 0, 0, false, true, true, false}));
  // Recording a new window under these flags performs no operation, not even show and focus.
  EXPECT_TRUE(window.operations.empty());
}

// `failing` names the one query or operation made to fail; an empty `stored` means the table must
// have no "main" afterwards.
struct FailureCase {
  const char *name;
  std::optional<WindowStateRecord> saved;
  const char *failing;
  Ops operations;
  std::optional<WindowStateRecord> stored;
};

class RestoreFailure : public ::testing::TestWithParam<FailureCase> {};

TEST_P(RestoreFailure, StopsAtTheFailingOperation) {
  const auto &c = GetParam();
  FakeWindow window;
  window.failing = {c.failing};
  StateTable table;
  if (c.saved)
    table["main"] = *c.saved;

  EXPECT_FALSE(restore_window(window, "main", table, StateFlags::all()));

  EXPECT_EQ(window.operations, c.operations);
  // Whatever the table held before the failure, or the snapshot taken before it, must still be
  // there.
  if (c.stored)
    EXPECT_EQ(table.at("main"), *c.stored);
  else
    EXPECT_FALSE(table.contains("main"));
}

// A failing monitor query stops the restore right after decorations, and a failing set_position
// stops it before the size; a saved record is left as it was. For a new window, a failing query
// stores and performs nothing. A failing show comes after the record was taken, so kAsCreated is
// stored and show is the last logged step.
INSTANTIATE_TEST_SUITE_P(
    WindowState, RestoreFailure,
    ::testing::Values(
        FailureCase{"monitor_list", kSaved, "available_monitors", {"set_decorations(true)"}, kSaved},
        FailureCase{
            "move", kSaved, "set_position", {"set_decorations(true)", "set_position(100,50)"}, kSaved},
        FailureCase{"maximize",
                    saved_with([](auto &r) { r.maximized = true; }),
                    "maximize",
                    {"set_decorations(true)", "set_position(30,40)", "set_size(1000,700)", "maximize"},
                    saved_with([](auto &r) { r.maximized = true; })},
        FailureCase{"query_of_a_new_window_stores_nothing", std::nullopt, "is_decorated", {}, std::nullopt},
        FailureCase{"show_of_a_new_window_after_recording", std::nullopt, "show", {"show"}, kAsCreated}),
    [](const auto &info) { return std::string(info.param.name); });

} // namespace
} // namespace shell::window_state
