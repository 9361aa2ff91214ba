/*
 * Checks extract_bundle_archive against gzip tar archives built in memory by the test helpers.
 * Each test makes a fresh TempDir, extracts into a folder inside it, then inspects names,
 * contents, links, modes and times. The archive's single top folder is stripped, so its contents
 * and its own mode land directly on the destination. Refused archives must leave the destination
 * empty and everything beside it untouched, and corrupt input must give a non-empty error.
 */
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>

#include "shell/updater/archive.h"
#include "test_support.h"

namespace {

using namespace updater_test;
using shell::updater::extract_bundle_archive;
using K = TarEntry::Kind;

// Uses lstat so a symlink's own mode is read, not its target's. The 07777 mask keeps the
// permission, setuid, setgid and sticky bits and drops the file type. A failed lstat leaves st
// zeroed, giving 0.
int mode_of(const fs::path &p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return static_cast<int>(st.st_mode & 07777);
}

// Gives whole seconds only, also read with lstat so links are not followed.
long mtime_of(const fs::path &p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return static_cast<long>(st.st_mtime);
}

// "App.app/Contents/data" lands at Contents/data, and the "./" and "//" in
// "App.app/./Contents//Resources/x.txt" fold away. The hard link's archive path resolves under the
// same stripped prefix, and the symlink keeps its relative target "data" as written.
TEST(ArchiveExtraction, DropsTheBundleFolderNameAndKeepsModesTimesAndLinks) {
  TempDir dir;
  const auto out = dir / "extract";
  fs::create_directory(out);
  const auto archive = make_tar_gz({
      {"App.app/", K::folder, "", 0750, 1500000000},
      {"App.app/Contents/", K::folder, "", 0755, 1500000001},
      {"App.app/Contents/MacOS/run", K::file, "#!/bin/sh\n", 0755, 1500000002},
      {"App.app/Contents/data", K::file, "payload", 0640, 1500000003},
      {"App.app/Contents/link", K::symlink, "data", 0777},
      {"App.app/Contents/hard", K::hardlink, "App.app/Contents/data", 0640},
      {"App.app/./Contents//Resources/x.txt", K::file, "x", 0600},
  });

  const auto result = extract_bundle_archive(archive, out);
  ASSERT_TRUE(result.has_value()) << result.error().text;

  EXPECT_EQ(folder_names(out), (std::vector<std::string>{"Contents"}));
  EXPECT_EQ(read_file(out / "Contents/data"), "payload");
  EXPECT_EQ(read_file(out / "Contents/hard"), "payload");
  EXPECT_EQ(read_file(out / "Contents/Resources/x.txt"), "x");
  EXPECT_EQ(fs::read_symlink(out / "Contents/link"), "data");
  EXPECT_EQ(mode_of(out / "Contents/MacOS/run"), 0755);
  EXPECT_EQ(mode_of(out / "Contents/data"), 0640);
  EXPECT_EQ(mode_of(out / "Contents/Resources/x.txt"), 0600);
  EXPECT_EQ(mode_of(out), 0750) << "the bundle folder's entry lands on the destination";
  EXPECT_EQ(mtime_of(out / "Contents/MacOS/run"), 1500000002);
  EXPECT_EQ(mtime_of(out / "Contents"), 1500000001) << "folder times are set after their contents";
}

// The destination holds a longer file beforehand, so reading back exactly "new" shows the file is
// replaced rather than overwritten in place with an old tail left. This archive also has no entry
// for App.app/ itself.
TEST(ArchiveExtraction, ReplacesWhatIsAlreadyThere) {
  TempDir dir;
  const auto out = dir / "extract";
  write_file(out / "Contents/data", "old content that is longer");
  const auto archive = make_tar_gz({{"App.app/Contents/data", K::file, "new", 0644}});
  ASSERT_TRUE(extract_bundle_archive(archive, out).has_value());
  EXPECT_EQ(read_file(out / "Contents/data"), "new");
}

// Each case uses its own TempDir with a sibling outside folder holding secret. Afterwards outside
// and dir must list exactly what they held before, and nothing may exist at the absolute
// /outside/escaped. The symlink cases add a link and then a file beneath it, so extraction must
// not write through a link it created.
TEST(ArchiveExtraction, RefusesEntriesThatLeaveTheDestination) {
  struct Case {
    const char *name;
    std::vector<TarEntry> entries;
  };
  const Case cases[] = {
      {"dot-dot", {{"App.app/../escaped", K::file, "x"}}},
      {"dot-dot deeper", {{"App.app/Contents/../../escaped", K::file, "x"}}},
      {"dot-dot as the first component", {{"../escaped", K::file, "x"}}},
      {"absolute", {{"/outside/escaped", K::file, "x"}}},
      {"symlink escape",
       {{"App.app/", K::folder, "", 0755},
        {"App.app/link", K::symlink, "../outside"},
        {"App.app/link/escaped", K::file, "x"}}},
      {"symlink escape to an absolute target",
       {{"App.app/link", K::symlink, "@OUTSIDE@"}, {"App.app/link/escaped", K::file, "x"}}},
      {"hard link out", {{"App.app/h", K::hardlink, "App.app/../outside/secret"}}},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto out = dir / "extract";
    const auto outside = dir / "outside";
    fs::create_directory(out);
    fs::create_directory(outside);
    write_file(outside / "secret", "keep");
    auto entries = c.entries;
    // Entries whose content is "@OUTSIDE@" get the absolute path of this case's outside folder,
    // known only once the TempDir exists.
    for (auto &e : entries) {
      if (e.content == "@OUTSIDE@")
        e.content = outside.string();
    }

    const auto result = extract_bundle_archive(make_tar_gz(entries), out);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().text.empty());
    EXPECT_EQ(folder_names(outside), (std::vector<std::string>{"secret"}));
    EXPECT_EQ(folder_names(dir.path()), (std::vector<std::string>{"extract", "outside"}));
    EXPECT_FALSE(fs::exists("/outside/escaped"));
  }
}

// Each message is "Refusing archive entry" with the path as written in the archive, then a reason.
// The destination must stay a real directory, checked with symlink_status so a link in its place
// fails. It must also stay empty even when a valid folder entry came before the refused one.
TEST(ArchiveExtraction, RefusesWhatABundleNeverHolds) {
  struct Case {
    const char *name;
    std::vector<TarEntry> entries;
    const char *text;
  };
  const Case cases[] = {
      {"device node",
       {{"App.app/", K::folder, "", 0755}, {"App.app/Contents/null", K::char_device, "", 0666}},
       "Refusing archive entry \"App.app/Contents/null\": device nodes, FIFOs and sockets are not allowed"},
      {"FIFO",
       {{"App.app/", K::folder, "", 0755}, {"App.app/pipe", K::fifo, "", 0644}},
       "Refusing archive entry \"App.app/pipe\": device nodes, FIFOs and sockets are not allowed"},
      {"a lone top-level file",
       {{"App.app", K::file, "not a folder", 0644}},
       "Refusing archive entry \"App.app\": the archive must hold one bundle folder, not a file at its top"},
      {"a top-level link",
       {{"App.app", K::symlink, "/"}},
       "Refusing archive entry \"App.app\": the archive must hold one bundle folder, not a file at its top"},
      {"an entry without a path",
       {{"App.app/", K::folder, "", 0755}, {"./", K::file, "x", 0644}},
       "Refusing archive entry \"./\": its path is empty, absolute or leaves the extraction folder"},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TempDir dir;
    const auto out = dir / "extract";
    fs::create_directory(out);
    const auto result = extract_bundle_archive(make_tar_gz(c.entries), out);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, c.text);
    EXPECT_TRUE(fs::is_directory(fs::symlink_status(out)));
    EXPECT_TRUE(folder_names(out).empty());
  }
}

// Setuid and setgid are cleared on files and folders, so 06755 becomes 0755, while 01777 keeps its
// sticky bit. For shared only the special bits are checked.
TEST(ArchiveExtraction, ClearsSetuidAndSetgidBits) {
  TempDir dir;
  const auto out = dir / "extract";
  fs::create_directory(out);
  const auto archive = make_tar_gz({
      {"App.app/", K::folder, "", 0755},
      {"App.app/shared/", K::folder, "", 02775},
      {"App.app/shared/run", K::file, "#!/bin/sh\n", 06755},
      {"App.app/sticky/", K::folder, "", 01777},
  });
  ASSERT_TRUE(extract_bundle_archive(archive, out).has_value());
  EXPECT_EQ(mode_of(out / "shared") & 07000, 0);
  EXPECT_EQ(mode_of(out / "shared/run"), 0755);
  EXPECT_EQ(mode_of(out / "sticky"), 01777) << "the sticky bit gives no rights";
}

// The good archive holds 200004 bytes of content, so halving it leaves a gzip stream without its
// end. The other cases are gzip without tar inside, bytes that are not gzip, and no bytes at all.
// Only a non-empty error is required, and each case extracts into its own folder named after it.
TEST(ArchiveExtraction, ReportsUnreadableArchives) {
  const auto good = make_tar_gz({{"App.app/big", K::file, std::string(200000, 'z') + "tail"}});
  struct Case {
    const char *name;
    std::vector<std::uint8_t> archive;
  };
  const Case cases[] = {
      {"truncated gzip", std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2)},
      {"gzip of something else", make_gzip(std::string(2000, 'n') + "not a tar archive")},
      {"plain text", std::vector<std::uint8_t>{'h', 'e', 'l', 'l', 'o'}},
      {"empty", {}},
  };
  TempDir dir;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto out = dir / c.name;
    fs::create_directory(out);
    const auto result = extract_bundle_archive(c.archive, out);
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().text.empty());
  }
}

} // namespace
