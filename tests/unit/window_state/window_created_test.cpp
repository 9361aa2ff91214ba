/*
 * Tests how WindowStateComponent treats a window when it is created and in later events, for
 * labels that are restored, skipped, denied, filtered or mapped. SetUp writes kSaved under "main"
 * into the folder's state file. Tests that call load start from that record; the others start from
 * an empty table.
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

// Default settings changed by `change`.
template <class Change> WindowStateSettings settings_with(Change change) {
  // Starts from default-constructed settings and lets `change` edit them, so each test names only
  // the setting it needs.
  WindowStateSettings settings;
  change(settings);
  return settings;
}

const WindowStateRecord kSaved{1000, 700, 100, 50, 30, 40, false, true, true, false};

class WindowCreated : public ::testing::Test {
protected:
  void SetUp() override {
    testing::write_text(folder.path() / ".window-state.json", print_state_file({{"main", kSaved}}));
  }

  TempFolder folder;
  FakeWindow window;
};

TEST_F(WindowCreated, RestoresTheSavedRecord) {
  WindowStateComponent component;
  component.load(folder.path());

  component.on_window_created(window);

  EXPECT_EQ(window.size, (PhysicalSize{1000, 700}));
  EXPECT_EQ(window.position, (PhysicalPosition{100, 50}));
  EXPECT_EQ(component.table(), (StateTable{{"main", kSaved}}));
}

// There is no load here, so the table starts empty. With the is_visible query failing, the window
// still gets a default record, and the resize to 640x480 lands in it.
TEST_F(WindowCreated, FailedRestoreOfANewWindowStillGivesItADefaultRecordAndFollowsIt) {
  WindowStateComponent component;
  window.failing = {"is_visible"};

  component.on_window_created(window);
  component.on_resized(window, {640, 480});

  EXPECT_EQ(component.table(), (StateTable{{"main", {640, 480, 0, 0, 0, 0, false, true, true, false}}}));
}

TEST_F(WindowCreated, SkippedWindowKeepsItsGeometryButIsFollowed) {
  WindowStateComponent component(settings_with([](auto &s) { s.skipped_labels = {"main"}; }));
  component.load(folder.path());

  component.on_window_created(window);
  // A skipped label gets no operation on the window, yet its saved record stays and later moves
  // are stored.
  EXPECT_TRUE(window.operations.empty());
  EXPECT_EQ(component.table().at("main"), kSaved);

  component.on_moved(window, {7, 8});
  EXPECT_EQ(component.table().at("main").x, 7);
}

TEST_F(WindowCreated, SkippedNewWindowGetsTheDefaultRecord) {
  WindowStateComponent component(settings_with([](auto &s) { s.skipped_labels = {"main"}; }));

  component.on_window_created(window);

  EXPECT_TRUE(window.operations.empty());
  EXPECT_EQ(component.table(), (StateTable{{"main", {}}}));
}

TEST_F(WindowCreated, DeniedOrFilteredWindowsAreLeftAlone) {
  const WindowStateSettings excluding[] = {
      settings_with([](auto &s) { s.denied_labels = {"main"}; }),
      settings_with(
          [](auto &s) { s.window_filter = [](const std::string &label) { return label != "main"; }; }),
  };
  // Each setting excludes "main", either as a denied label or through a filter that returns false
  // for it. Every event, exit included, must leave the window untouched and the loaded table
  // unchanged.
  for (const auto &settings : excluding) {
    WindowStateComponent component(settings);
    component.load(folder.path());
    FakeWindow denied;

    component.on_window_created(denied);
    component.on_moved(denied, {7, 8});
    component.on_resized(denied, {7, 8});
    component.on_close_requested(denied);
    WindowGeometry *open[] = {&denied};
    component.on_exit(open, folder.path());

    EXPECT_TRUE(denied.operations.empty());
    EXPECT_EQ(component.table(), (StateTable{{"main", kSaved}}));
  }
}

// Every label maps to "main", so the window "other" gets kSaved's size and its events update that
// record.
TEST_F(WindowCreated, MappedLabelsUseTheirKey) {
  WindowStateComponent component(settings_with(
      [](auto &s) { s.label_mapping = [](const std::string &) { return std::string("main"); }; }));
  component.load(folder.path());
  FakeWindow other("other");

  component.on_window_created(other);
  component.on_moved(other, {7, 8});

  EXPECT_EQ(other.size, (PhysicalSize{1000, 700}));
  EXPECT_EQ(component.table(), (StateTable{{"main", [] {
                                              auto r = kSaved;
                                              // The move to 7,8 shifts the former position 100,50
                                              // into prev_x and prev_y.
                                              r.prev_x = 100, r.prev_y = 50, r.x = 7, r.y = 8;
                                              return r;
                                            }()}}));
}

} // namespace
} // namespace shell::window_state
