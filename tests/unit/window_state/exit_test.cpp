/*
 * Tests what WindowStateComponent writes to .window-state.json when the application exits. The
 * fixture gives a temporary folder, the file path inside it and one fake window; each test builds
 * its own component and drives it through load, on_window_created, optional events and on_exit or
 * save. The written file is compared with print_state_file output or read back with
 * read_state_file. The cases cover a first start, records without a window, close-request
 * snapshots, failing queries, a missing folder and an unparsable file.
 */
#include <gtest/gtest.h>

#include <algorithm>

#include "shell/window_state/state_file.h"
#include "shell/window_state/window_state_component.h"
#include "tests/unit/window_state/fake_window.h"
#include "tests/unit/window_state/temp_folder.h"

namespace shell::window_state {
namespace {

using testing::FakeWindow;
using testing::read_text;
using testing::TempFolder;
using testing::write_text;

// kSaved differs from the fake window's starting geometry in every size, position and
// previous-position field, so a restored record can be told apart from a freshly measured one.
const WindowStateRecord kSaved{1000, 700, 100, 50, 30, 40, false, true, true, false};
// kOther belongs to a label no window has, and each of its booleans is the opposite of kSaved's.
const WindowStateRecord kOther{1, 2, 3, 4, 5, 6, true, false, false, true};

class Exit : public ::testing::Test {
protected:
  std::filesystem::path file() const { return folder.path() / ".window-state.json"; }

  TempFolder folder;
  FakeWindow window;
};

TEST_F(Exit, FirstStartWritesTheWindowInFourteenLinesIntoANewFolder) {
  // Neither level of this folder exists yet, so on_exit has to create the folders before it
  // writes.
  const auto nested = folder.path() / "config" / "com.example.app";
  WindowStateComponent component;
  component.load(nested);
  component.on_window_created(window);

  WindowGeometry *open[] = {&window};
  component.on_exit(open, nested);

  const std::string text = read_text(nested / ".window-state.json");
  // With no saved record, the record is the fake window's own geometry: 2800 x 1800 at (580, 270)
  // with a previous position of (0, 0).
  EXPECT_EQ(text, print_state_file({{"main", {2800, 1800, 580, 270, 0, 0, false, true, true, false}}}));
  // Thirteen newlines make fourteen lines, and the next check shows there is no trailing newline
  // after the closing brace.
  EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 13);
  EXPECT_TRUE(text.ends_with("}"));
}

TEST_F(Exit, RecordsWithoutAWindowAreWrittenBackUnchanged) {
  write_text(file(), print_state_file({{"main", kSaved}, {"other", kOther}}));
  WindowStateComponent component;
  component.load(folder.path());
  component.on_window_created(window);
  // The window is moved directly, not through on_moved, yet x comes out as 7, so on_exit measures
  // open windows again instead of reusing the table.
  window.position = {7, 8};

  WindowGeometry *open[] = {&window};
  component.on_exit(open, folder.path());

  auto written = read_state_file(file());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->at("other"), kOther);
  EXPECT_EQ(written->at("main").x, 7);
}

TEST_F(Exit, ClosedWindowKeepsItsCloseRequestSnapshot) {
  WindowStateComponent component;
  component.on_window_created(window);
  window.size = {1200, 800};
  // This snapshot is what on_exit writes for a window that is no longer in the open list, which is
  // empty below.
  component.on_close_requested(window);
  window.size = {1, 1}; // changes after the window is gone are not seen

  component.on_exit({}, folder.path());

  auto written = read_state_file(file());
  ASSERT_TRUE(written);
  EXPECT_EQ(written->at("main").width, 1200u);
}

TEST_F(Exit, FailingSnapshotWritesNothing) {
  const std::string before = print_state_file({{"main", kSaved}});
  write_text(file(), before);
  WindowStateComponent component;
  component.load(folder.path());
  component.on_window_created(window);
  // The resize makes the stored record differ from the file, so an unchanged file proves the write
  // was dropped and not merely equal.
  component.on_resized(window, {1, 1});
  // With outer_position failing, the exit snapshot cannot be completed, and nothing at all is
  // written.
  window.failing = {"outer_position"};

  WindowGeometry *open[] = {&window};
  component.on_exit(open, folder.path());

  EXPECT_EQ(read_text(file()), before);
}

TEST_F(Exit, WithoutAConfigurationFolderNothingIsWritten) {
  WindowStateComponent component;
  component.load(std::nullopt);
  component.on_window_created(window);

  WindowGeometry *open[] = {&window};
  // save returns false when there is no folder to write into.
  EXPECT_FALSE(component.save(open, std::nullopt, StateFlags::all()));
}

TEST_F(Exit, UnusableFileIsLeftAloneAtStartAndReplacedAtExit) {
  // The fractional width makes the file unusable: load leaves the table empty and the file as it
  // was.
  write_text(file(), "{\"main\": {\"width\": 1400.5}}");
  WindowStateComponent component;
  component.load(folder.path());
  EXPECT_TRUE(component.table().empty());
  EXPECT_EQ(read_text(file()), "{\"main\": {\"width\": 1400.5}}");

  component.on_window_created(window);
  // With no usable record the window is only shown and focused, as on a first start.
  EXPECT_EQ(window.operations, (std::vector<std::string>{"show", "set_focus"}));
  WindowGeometry *open[] = {&window};
  component.on_exit(open, folder.path());

  auto written = read_state_file(file());
  ASSERT_TRUE(written);
  // At exit the unusable file is replaced, here with the measured width of 2800.
  EXPECT_EQ(written->at("main").width, 2800u);
}

} // namespace
} // namespace shell::window_state
