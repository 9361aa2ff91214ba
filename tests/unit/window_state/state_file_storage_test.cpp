#include <gtest/gtest.h>

#include <sys/resource.h>
#include <sys/stat.h>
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

// Runs in a child process: exits with 0 when the read returns a failure within a few seconds.
[[noreturn]] void read_within_seconds(const std::filesystem::path &file) {
  ::alarm(5);
  std::_Exit(read_state_file(file) ? 1 : 0);
}

// Only a regular file is read: a FIFO would block start-up, a device would be read without end.
TEST(StateFileStorageDeathTest, SomethingOtherThanARegularFileIsUnusableAtOnce) {
  TempFolder folder;
  const auto fifo = folder.path() / "fifo" / ".window-state.json";
  std::filesystem::create_directories(fifo.parent_path());
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto device = folder.path() / "device" / ".window-state.json";
  std::filesystem::create_directories(device.parent_path());
  std::filesystem::create_symlink("/dev/zero", device);

  for (const auto &file : {fifo, device}) {
    SCOPED_TRACE(file);
    EXPECT_EXIT(read_within_seconds(file), ::testing::ExitedWithCode(0), "");
  }
}

constexpr auto kOwnerReadWrite = std::filesystem::perms::owner_read | std::filesystem::perms::owner_write;

std::filesystem::perms permissions(const std::filesystem::path &file) {
  return std::filesystem::status(file).permissions();
}

TEST(StateFileStorage, ReadsAtMostTheLimit) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  const std::string text = print_state_file(kTable);

  write_text(file, text + std::string(max_state_file_bytes - text.size(), ' '));
  auto at_limit = read_state_file(file);
  ASSERT_TRUE(at_limit) << at_limit.error().text;
  EXPECT_EQ(*at_limit, kTable);

  write_text(file, text + std::string(max_state_file_bytes - text.size() + 1, ' '));
  EXPECT_FALSE(read_state_file(file));
}

// Compact records: `count` arrays under labels "window-<n>".
std::string compact_file(std::size_t count) {
  std::string text = "{";
  for (std::size_t i = 0; i < count; ++i)
    text += (i ? ",\"window-" : "\"window-") + std::to_string(i) +
            "\":[2800,1800,-580,270,0,0,false,true,true,false]";
  return text + "}";
}

// What was read is written in the indented layout, several times as large, and read again; a table
// too large to be read back is not written, and the file that held it stays.
TEST(StateFileStorage, WhatIsWrittenIsReadBack) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  const std::string compact = compact_file(5501);
  write_text(file, compact);
  auto read = read_state_file(file);
  ASSERT_TRUE(read) << read.error().text;
  ASSERT_EQ(read->size(), 5501u);

  ASSERT_TRUE(write_state_file(file, *read));
  EXPECT_GT(std::filesystem::file_size(file), 3 * compact.size());
  EXPECT_GT(std::filesystem::file_size(file), 1024u * 1024u); // the limit that once made it unreadable
  auto again = read_state_file(file);
  ASSERT_TRUE(again) << again.error().text;
  EXPECT_EQ(*again, *read);

  const std::string too_many = compact_file(max_state_file_bytes / 200);
  ASSERT_LT(too_many.size(), max_state_file_bytes);
  write_text(file, too_many);
  auto large = read_state_file(file);
  ASSERT_TRUE(large) << large.error().text;
  EXPECT_FALSE(write_state_file(file, *large));
  EXPECT_EQ(read_text(file), too_many);
}

// A file the user made read-only pins the geometry: it stays as it is, and that is no failure.
TEST(StateFileStorage, LeavesAReadOnlyFileAsItIs) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  const std::string pinned =
      print_state_file({{"main", {1400, 900, 200, 100, 0, 0, false, true, true, false}}});
  write_text(file, pinned);
  using std::filesystem::perms;
  const auto read_only = perms::owner_read | perms::group_read | perms::others_read;
  std::filesystem::permissions(file, read_only);
  const auto link = folder.path() / "link.json";
  std::filesystem::create_symlink(file.filename(), link);

  for (const auto &path : {file, link}) {
    SCOPED_TRACE(path);
    EXPECT_TRUE(write_state_file(path, kTable));
    EXPECT_EQ(read_text(file), pinned);
    EXPECT_EQ(permissions(file), read_only);
  }
  EXPECT_EQ(TempFolder::entries(folder.path()), (std::set<std::string>{".window-state.json", "link.json"}));
}

// As many links in a row as the system follows for reading are followed for writing.
TEST(StateFileStorage, ReadsAndWritesThroughTheSameNumberOfLinks) {
  TempFolder folder;
  write_text(folder.path() / "state.json", "{}");
  std::string previous = "state.json";
  for (int i = 0; i < 40; ++i) {
    const std::string name = "link-" + std::to_string(i);
    std::filesystem::create_symlink(previous, folder.path() / name);
    previous = name;
  }
  const auto file = folder.path() / previous;

  ASSERT_TRUE(read_state_file(file));
  ASSERT_TRUE(write_state_file(file, kTable));
  EXPECT_TRUE(std::filesystem::is_symlink(file));
  EXPECT_EQ(read_text(folder.path() / "state.json"), print_state_file(kTable));

  std::filesystem::create_symlink(previous, folder.path() / "one-too-many");
  EXPECT_FALSE(read_state_file(folder.path() / "one-too-many"));
  EXPECT_FALSE(write_state_file(folder.path() / "one-too-many", kTable));
  EXPECT_EQ(read_text(folder.path() / "state.json"), print_state_file(kTable));
}

// A user's link is followed for reading too.
TEST(StateFileStorage, ReadsThroughALink) {
  TempFolder folder;
  write_text(folder.path() / "kept.json", print_state_file(kTable));
  std::filesystem::create_symlink("kept.json", folder.path() / ".window-state.json");

  auto read = read_state_file(folder.path() / ".window-state.json");
  ASSERT_TRUE(read) << read.error().text;
  EXPECT_EQ(*read, kTable);
}

class KeptUmask {
public:
  explicit KeptUmask(mode_t mask) : old_(::umask(mask)) {}
  ~KeptUmask() { ::umask(old_); }

private:
  mode_t old_;
};

TEST(StateFileStorage, KeepsTheModeOfTheFile) {
  KeptUmask umask(022);
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  write_text(file, "{}");
  std::filesystem::permissions(file, kOwnerReadWrite);

  ASSERT_TRUE(write_state_file(file, kTable));

  EXPECT_EQ(read_text(file), print_state_file(kTable));
  EXPECT_EQ(permissions(file), kOwnerReadWrite);
}

TEST(StateFileStorage, NewFileGetsTheUsualModeLessTheUmask) {
  KeptUmask umask(027);
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";

  ASSERT_TRUE(write_state_file(file, kTable));

  using std::filesystem::perms;
  EXPECT_EQ(permissions(file), perms::owner_read | perms::owner_write | perms::group_read);
}

// The link stays; its target, here on another file system, takes the new text and keeps its mode.
TEST(StateFileStorage, WritesThroughALink) {
  TempFolder folder;
  TempFolder elsewhere("/dev/shm");
  const auto target = elsewhere.path() / "kovrem-state.json";
  write_text(target, "{}");
  std::filesystem::permissions(target, kOwnerReadWrite);
  const auto link = folder.path() / ".window-state.json";
  std::filesystem::create_symlink(target, link);

  ASSERT_TRUE(write_state_file(link, kTable));

  EXPECT_TRUE(std::filesystem::is_symlink(link));
  EXPECT_EQ(std::filesystem::read_symlink(link), target);
  EXPECT_EQ(read_text(target), print_state_file(kTable));
  EXPECT_EQ(permissions(target), kOwnerReadWrite);
  EXPECT_EQ(TempFolder::entries(folder.path()), std::set<std::string>{".window-state.json"});
  EXPECT_EQ(TempFolder::entries(elsewhere.path()), std::set<std::string>{"kovrem-state.json"});
}

// A relative link, through a second link, to a file that does not exist yet.
TEST(StateFileStorage, WritesThroughLinksToAMissingFile) {
  TempFolder folder;
  std::filesystem::create_directories(folder.path() / "dotfiles");
  std::filesystem::create_symlink("dotfiles/middle", folder.path() / ".window-state.json");
  std::filesystem::create_symlink("state.json", folder.path() / "dotfiles" / "middle");

  ASSERT_TRUE(write_state_file(folder.path() / ".window-state.json", kTable));

  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / ".window-state.json"));
  EXPECT_TRUE(std::filesystem::is_symlink(folder.path() / "dotfiles" / "middle"));
  EXPECT_EQ(read_text(folder.path() / "dotfiles" / "state.json"), print_state_file(kTable));
}

// A link to something other than a file is unusable content: the link is replaced, not the FIFO.
TEST(StateFileStorage, ReplacesALinkToAFifo) {
  TempFolder folder;
  const auto fifo = folder.path() / "fifo";
  ASSERT_EQ(::mkfifo(fifo.c_str(), 0600), 0);
  const auto file = folder.path() / ".window-state.json";
  std::filesystem::create_symlink(fifo, file);

  ASSERT_TRUE(write_state_file(file, kTable));

  EXPECT_TRUE(std::filesystem::is_fifo(fifo));
  EXPECT_TRUE(std::filesystem::is_regular_file(std::filesystem::symlink_status(file)));
  EXPECT_EQ(read_text(file), print_state_file(kTable));
}

// Temporary files left by a write that was killed go at the next write; nothing else does.
TEST(StateFileStorage, RemovesOurStaleTemporaryFiles) {
  TempFolder folder;
  const auto file = folder.path() / ".window-state.json";
  for (const char *name : {".window-state.json.0badf00d.tmp", ".window-state.json.12345678.tmp",
                           ".window-state.json.bak", ".window-state.json.notmine.tmp", "other.0badf00d.tmp"})
    write_text(folder.path() / name, "{");

  ASSERT_TRUE(write_state_file(file, kTable));

  EXPECT_EQ(TempFolder::entries(folder.path()),
            (std::set<std::string>{".window-state.json", ".window-state.json.bak",
                                   ".window-state.json.notmine.tmp", "other.0badf00d.tmp"}));
}

} // namespace
} // namespace shell::window_state
