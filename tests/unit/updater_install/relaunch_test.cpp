/*
 * Tests the updater's relaunch step against a real bundle built by scripts/make-bundle. The
 * bundle's executable is a shell script that records its argument vector and one environment
 * variable to a file. That lets the tests check both which program relaunch_target picks through
 * Info.plist and what start_detached hands to it. Each test works in its own TempDir. The start
 * test polls for the record file because the started program runs detached from the test.
 */
#include <chrono>
#include <cstdlib>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/updater/bundle.h"
#include "shell/updater/relaunch.h"
#include "test_support.h"

namespace {

using namespace updater_test;
using shell::updater::relaunch_target;
using shell::updater::start_detached;

const fs::path kMakeBundle = fs::path(KOVREM_SOURCE_DIR) / "scripts/make-bundle";

// A bundle made by scripts/make-bundle whose executable "recorder" writes its argument vector and one
// environment variable to `record`.
fs::path make_recorder_bundle(const fs::path &dir, const fs::path &record) {
  const auto program = dir / "build" / "recorder";
  // The script writes to a ".part" file and then renames it, so `record` only ever appears
  // complete. The polling loop below checks for existence alone and would otherwise be able to
  // read a half-written file.
  write_file(program,
             "#!/bin/sh\nprintf '%s\\n' \"$0\" \"$@\" \"mark=$UPDATER_RELAUNCH_MARK\" > '" + record.string() +
                 ".part'\nmv '" + record.string() + ".part' '" + record.string() + "'\n",
             fs::perms(0755));
  // make-bundle takes the program, an output folder, the identifier and the version, and the
  // bundle is expected as Kovrem.app inside that output folder.
  const auto made = run_process(
      {kMakeBundle.string(), program.string(), (dir / "out").string(), "com.example.viewer", "3.1.4"});
  EXPECT_EQ(made.status, 0) << made.output;
  return dir / "out/Kovrem.app";
}

TEST(BundleLayout, MakeBundleLaysOutExecutableInfoPlistAndResources) {
  TempDir dir;
  const auto bundle = make_recorder_bundle(dir.path(), dir / "record");
  EXPECT_EQ(folder_names(bundle / "Contents"),
            (std::vector<std::string>{"Info.plist", "MacOS", "Resources"}));
  EXPECT_EQ(folder_names(bundle / "Contents/MacOS"), (std::vector<std::string>{"recorder"}));
  EXPECT_EQ(fs::status(bundle / "Contents/MacOS/recorder").permissions(), fs::perms(0755));
  const auto plist = bundle / "Contents/Info.plist";
  EXPECT_EQ(shell::updater::read_plist_string(plist, "CFBundleExecutable"), "recorder");
  EXPECT_EQ(shell::updater::read_plist_string(plist, "CFBundleIdentifier"), "com.example.viewer");
  EXPECT_EQ(shell::updater::read_plist_string(plist, "CFBundleShortVersionString"), "3.1.4");
  EXPECT_TRUE(shell::updater::check_bundle_identifier(bundle, "com.example.viewer").has_value());
}

TEST(Relaunch, TargetIsTheBundleExecutableNamedInInfoPlist) {
  TempDir dir;
  const auto bundle = make_recorder_bundle(dir.path(), dir / "record");
  const auto macos = bundle / "Contents/MacOS";
  // The running program may have another name than the one the new bundle names.
  EXPECT_EQ(relaunch_target(macos / "old-name"), macos / "recorder");

  // A program that does not live in a bundle's MacOS folder is returned unchanged.
  const auto outside = dir / "build/recorder";
  EXPECT_EQ(relaunch_target(outside), outside);
  // A valid Info.plist is placed beside a MacOS folder whose parent is not Contents, so the bundle
  // layout does not match.
  write_file(dir / "MacOS/Info.plist", read_file(bundle / "Contents/Info.plist"));
  EXPECT_EQ(relaunch_target(dir / "MacOS/program"), dir / "MacOS/program") << "MacOS not inside Contents";

  // A value that is not a plain program name is not followed out of the MacOS folder.
  for (const char *name : {"", "..", ".", "../../../bin/sh", "/bin/sh", "sub/program"}) {
    write_file(bundle / "Contents/Info.plist", info_plist(name, "com.example.viewer", "1.0"));
    EXPECT_EQ(relaunch_target(macos / "old-name"), macos / "old-name") << "CFBundleExecutable " << name;
  }
  // With no Info.plist at all, the running program's own path is kept.
  fs::remove(bundle / "Contents/Info.plist");
  EXPECT_EQ(relaunch_target(macos / "old-name"), macos / "old-name") << "no Info.plist";
}

TEST(Relaunch, StartsTheProgramWithTheArgumentsAndTheEnvironment) {
  TempDir dir;
  const auto record = dir / "record";
  const auto bundle = make_recorder_bundle(dir.path(), record);
  // "kovrem" is not the name in Info.plist, so this resolves to Contents/MacOS/recorder.
  const auto program = relaunch_target(bundle / "Contents/MacOS/kovrem");
  ::setenv("UPDATER_RELAUNCH_MARK", "inherited", 1);

  // One argument containing a space and one empty argument check that each value arrives as
  // exactly one argv entry, neither split nor dropped.
  const auto started = start_detached(program, {"--flag", "two words", ""});
  ASSERT_TRUE(started.has_value()) << started.error().text;

  // If the program never writes its record within 30 seconds, read_file below throws and the test
  // fails.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(30);
  while (!fs::exists(record) && std::chrono::steady_clock::now() < deadline) {
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  // The expected lines are $0 (the resolved path), then each argument on its own line, with an
  // empty line for "". The last line shows UPDATER_RELAUNCH_MARK was inherited from this process.
  EXPECT_EQ(read_file(record), program.string() + "\n--flag\ntwo words\n\nmark=inherited\n");
}

TEST(Relaunch, AProgramThatCannotStartIsAnIoError) {
  TempDir dir;
  const auto result = start_detached(dir / "missing", {});
  ASSERT_FALSE(result.has_value());
  // The error text carries the OS error number, here 2 for a missing file.
  EXPECT_EQ(result.error().text, "No such file or directory (os error 2)");
}

} // namespace
