#include <gtest/gtest.h>

#include <sys/resource.h>
#include <unistd.h>

#include <csignal>
#include <cstdlib>

#include "shell/window_state/state_file.h"
#include "tests/unit/window_state/temp_folder.h"

namespace shell::window_state {
namespace {

using testing::read_text;
using testing::TempFolder;
using testing::write_text;

const StateTable kTable{{"main", {2800, 1800, 580, 270, 0, 0, false, true, true, false}}};

TEST(StateFileStorage, ReplacesTheFileAndLeavesNoTemporaryFile) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  write_text(file, "old content");

  ASSERT_TRUE(write_state_file(file, kTable));

  EXPECT_EQ(read_text(file), print_state_file(kTable));
  EXPECT_EQ(TempFolder::entries(folder.path()), std::set<std::string>{".window-state.json"});
  auto read = read_state_file(file);
  ASSERT_TRUE(read);
  EXPECT_EQ(*read, kTable);
}

TEST(StateFileStorage, ReadingAMissingFileFails) {
  TempFolder folder;
  EXPECT_FALSE(read_state_file(folder.path() / ".window-state.json"));
}

// Runs in a child process: exits with 0 when the write reports its failure.
[[noreturn]] void write_under_file_size_limit(const std::filesystem::path &file, rlim_t bytes) {
  std::signal(SIGXFSZ, SIG_IGN);
  const rlimit limit{bytes, bytes};
  ::setrlimit(RLIMIT_FSIZE, &limit);
  std::_Exit(write_state_file(file, kTable) ? 1 : 0);
}

// A write cut short (here by a file-size limit, as by a full disk) must leave the old file whole.
TEST(StateFileStorageDeathTest, WriteCutShortKeepsTheOldFile) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  const std::string old_text = print_state_file({{"old", {}}});
  write_text(file, old_text);

  EXPECT_EXIT(write_under_file_size_limit(file, 16), ::testing::ExitedWithCode(0), "");

  EXPECT_EQ(read_text(file), old_text);
  EXPECT_EQ(TempFolder::entries(folder.path()), std::set<std::string>{".window-state.json"});
}

TEST(StateFileStorage, FailedRenameRemovesTheTemporaryFile) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  std::filesystem::create_directories(file / "inside");

  EXPECT_FALSE(write_state_file(file, kTable));

  EXPECT_TRUE(std::filesystem::is_directory(file / "inside"));
  EXPECT_EQ(TempFolder::entries(folder.path()), std::set<std::string>{".window-state.json"});
}

} // namespace
} // namespace shell::window_state
