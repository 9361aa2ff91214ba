#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <memory>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include "shell/components/updater/bundle_swap.h"
#include "shell/updater/bundle.h"
#include "shell/updater/download_and_install.h"
#include "shell/updater/install.h"
#include "shell/updater/privileged_move.h"
#include "test_support.h"

namespace {

using namespace updater_test;
using shell::updater::install;
using shell::updater::InstallOptions;
using K = TarEntry::Kind;

constexpr const char *kId = "com.example.viewer";
// The one text expected from the privileged replacement whether its program cannot start, exits
// non-zero or its moves fail.
constexpr const char *kPrivilegedFailure = "Failed to move the new app into place";

std::string version_of(const fs::path &bundle) {
  return read_file(bundle / "Contents/Resources/version.txt");
}

// lstat reports a symbolic link's own mode; masking with 07777 keeps the setuid, setgid and sticky
// bits with the permissions, so a regular file with st_mode 0100755 gives 0755.
int mode_of(const fs::path &p) {
  struct stat st {};
  ::lstat(p.c_str(), &st);
  return static_cast<int>(st.st_mode & 07777);
}

// An installed bundle "App.app" in dir/apps, and dir/tmp for the working folders.
struct Installed {
  // Declared first because apps, bundle and tmp are built from it; each Installed owns its own
  // folder, so loop cases share nothing.
  TempDir dir;
  fs::path apps = dir / "apps";
  fs::path bundle = apps / "App.app";
  fs::path tmp = dir / "tmp";

  Installed() {
    make_bundle(bundle, kId, "1.0");
    fs::create_directory(tmp);
  }
  // Working folders fall back to tmp, which the tests then expect to find empty.
  InstallOptions options() const { return InstallOptions{tmp, "pkexec"}; }
};

TEST(Install, ReplacesTheBundleAndRemovesTheWorkingFolders) {
  Installed app;
  auto entries = bundle_entries("Viewer.app", kId, "2.0");
  // A file in a subfolder that the installed bundle lacks, with a mode other than 0644, shows that
  // nested folders are created and recorded modes kept.
  entries.push_back({"Viewer.app/Contents/Resources/added/deep.txt", K::file, "new file", 0600});
  const auto archive = make_tar_gz(entries);

  // A trailing separator names the same bundle.
  const auto result = install(archive, app.bundle.string() + "/", kId, app.options());
  ASSERT_TRUE(result.has_value()) << result.error().text;

  EXPECT_EQ(version_of(app.bundle), "2.0");
  EXPECT_EQ(read_file(app.bundle / "Contents/Resources/added/deep.txt"), "new file");
  EXPECT_EQ(mode_of(app.bundle / "Contents/MacOS/app"), 0755);
  EXPECT_EQ(mode_of(app.bundle / "Contents/Resources/added/deep.txt"), 0600);
  EXPECT_EQ(
      shell::updater::read_plist_string(app.bundle / "Contents/Info.plist", "CFBundleShortVersionString"),
      "2.0");
  // Only App.app is left in apps: no backup or extraction folder remains beside it.
  EXPECT_EQ(folder_names(app.apps), (std::vector<std::string>{"App.app"}));
  EXPECT_TRUE(folder_names(app.tmp).empty());
}

TEST(Install, RefusesToReplaceWhatIsNotABundleOfThisApplication) {
  struct Case {
    const char *name;
    // Receives the path of a valid 1.0 bundle and turns it into something install must refuse.
    void (*prepare)(const fs::path &bundle);
  };
  const Case cases[] = {
      {"a folder of programs",
       [](const fs::path &b) {
         // The path becomes a folder of scripts with no Contents/Info.plist.
         fs::remove_all(b);
         write_file(b / "viewer", "#!/bin/sh\n", fs::perms(0755));
         write_file(b / "other-program", "#!/bin/sh\n", fs::perms(0755));
       }},
      {"another application's bundle",
       [](const fs::path &b) {
         // The identifier begins with kId, so this case fails unless the identifier must match
         // exactly, not just as a prefix.
         write_file(b / "Contents/Info.plist", info_plist("app", "com.example.viewer.other", "1.0"));
       }},
      {"an unreadable Info.plist",
       [](const fs::path &b) { write_file(b / "Contents/Info.plist", "{ not a plist"); }},
      {"no bundle at all", [](const fs::path &b) { fs::remove_all(b); }},
  };
  const auto archive = make_tar_gz(bundle_entries("Viewer.app", kId, "2.0"));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    c.prepare(app.bundle);
    // Snapshot of the top-level names, or empty when nothing exists, so the refusal can be shown
    // to have added and removed nothing.
    const auto before = fs::exists(app.bundle) ? folder_names(app.bundle) : std::vector<std::string>{};

    const auto result = install(archive, app.bundle, kId, app.options());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, "Refusing to replace " + app.bundle.string() +
                                       ": it is not an application bundle with the identifier " + kId);
    EXPECT_EQ(fs::exists(app.bundle) ? folder_names(app.bundle) : std::vector<std::string>{}, before);
    EXPECT_TRUE(folder_names(app.tmp).empty());
  }
}

TEST(Install, AnArchiveThatCannotBeExtractedLeavesTheBundleAsItWas) {
  const auto good = make_tar_gz(bundle_entries("Viewer.app", kId, "2.0"));
  // An entry climbing out of the bundle through "..", the good archive cut off at half its bytes,
  // and a gzip stream that holds no tar archive.
  const std::vector<std::vector<std::uint8_t>> archives = {
      make_tar_gz({{"Viewer.app/Contents/x", K::file, "x"}, {"Viewer.app/../../escaped", K::file, "x"}}),
      std::vector<std::uint8_t>(good.begin(), good.begin() + good.size() / 2),
      make_gzip("plain text, not a tar archive"),
  };
  for (const auto &archive : archives) {
    Installed app;
    const auto result = install(archive, app.bundle, kId, app.options());
    ASSERT_FALSE(result.has_value());
    EXPECT_FALSE(result.error().text.empty());
    EXPECT_EQ(version_of(app.bundle), "1.0");
    EXPECT_TRUE(folder_names(app.tmp).empty());
    // The folder above apps also gains nothing, so no working folder was left beside the bundle's
    // folder either.
    EXPECT_EQ(folder_names(app.dir.path()), (std::vector<std::string>{"apps", "tmp"}));
  }
}

TEST(Install, RefusesANewBundleThatCannotTakeThePlaceOfTheInstalledOne) {
  struct Case {
    const char *name;
    std::string plist; // the new bundle's Info.plist
    std::string error;
  };
  // Builds the expected refusal quoting the executable name as it appears in the plist.
  const auto executable_refusal = [](const std::string &name) {
    return "Refusing the update: its CFBundleExecutable \"" + name +
           "\" does not name a program in Contents/MacOS";
  };
  const Case cases[] = {
      {"executable \"..\"", info_plist("..", kId, "2.0"), executable_refusal("..")},
      {"executable out of the bundle", info_plist("../../../bin/sh", kId, "2.0"),
       executable_refusal("../../../bin/sh")},
      {"absolute executable", info_plist("/bin/sh", kId, "2.0"), executable_refusal("/bin/sh")},
      // Installed, it would refuse every later update as not this application's bundle.
      {"another application's identifier", info_plist("app", "com.example.other", "2.0"),
       "Refusing the update: its CFBundleIdentifier \"com.example.other\" is not " + std::string(kId)},
      {"no identifier",
       "<?xml version=\"1.0\"?><plist version=\"1.0\"><dict><key>CFBundleExecutable</key><string>app</string>"
       "</dict></plist>",
       "Refusing the update: its CFBundleIdentifier (none) is not " + std::string(kId)},
  };
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    auto entries = bundle_entries("Viewer.app", kId, "2.0");
    // Index 2 of bundle_entries is the Info.plist entry; only the plist changes, the rest of the
    // new bundle stays valid.
    entries[2].content = c.plist;
    const auto result = install(make_tar_gz(entries), app.bundle, kId, app.options());
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, c.error);
    EXPECT_EQ(version_of(app.bundle), "1.0");
    // Besides the version, no backup or extraction folder is left beside the bundle.
    EXPECT_EQ(folder_names(app.apps), (std::vector<std::string>{"App.app"}));
  }
}

TEST(Install, TheNewBundleFolderHasItsRecordedModeOrElseThePreviousOnes) {
  struct Case {
    const char *name;
    bool recorded; // the archive has an entry for the bundle folder, with mode 0750
    int expected;
  };
  // Without its own entry the folder would keep the extraction folder's 0700, and through the
  // privileged way become a root-owned folder that no user can open.
  const Case cases[] = {{"recorded", true, 0750}, {"not recorded", false, 0751}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    Installed app;
    // 0751 differs from both 0750 and the usual 0755, so the fallback case can only pass if the
    // previous bundle's mode was copied.
    fs::permissions(app.bundle, fs::perms(0751));
    auto entries = bundle_entries("Viewer.app", kId, "2.0");
    entries.front().mode = 0750;
    // The first entry is the bundle folder itself; dropping it leaves the folder without a
    // recorded mode.
    if (!c.recorded)
      entries.erase(entries.begin());
    const auto result = install(make_tar_gz(entries), app.bundle, kId, app.options());
    ASSERT_TRUE(result.has_value()) << result.error().text;
    EXPECT_EQ(version_of(app.bundle), "2.0");
    EXPECT_EQ(mode_of(app.bundle), c.expected);
  }
}

TEST(Install, ABundleThatIsNotOursIsRefusedBeforeTheDownload) {
  Installed app;
  shell::updater::UpdateOffer offer;
  offer.download_url = "https://127.0.0.1:1/never-fetched.tar.gz";
  // The apps folder holds a bundle but is none itself; had the download been tried first, the
  // unreachable address would have produced a different error than this refusal.
  offer.bundle_path = app.dir / "apps";
  const auto result = shell::updater::download_and_install(offer, "unused", kId, app.options());
  ASSERT_FALSE(result.has_value());
  EXPECT_EQ(result.error().text, "Refusing to replace " + offer.bundle_path.string() +
                                     ": it is not an application bundle with the identifier " + kId);
}

// The unprivileged swap, with renames that fail on purpose where a real failure cannot be timed.
class BundleSwap : public ::testing::Test {
protected:
  Installed app;
  // The new bundle lies beside the installed one, so every rename stays within one file system.
  fs::path incoming = app.apps / "incoming";
  fs::path previous = app.apps / "backup/current_app";
  // Written by swap_bundle: the errno of a failed move aside, else 0.
  int aside_error = 0;
  // Set by swap_bundle when the previous bundle could not be put back and stays at `previous`.
  bool kept = false;

  void SetUp() override {
    make_bundle(incoming, kId, "2.0");
    fs::create_directories(previous.parent_path());
  }
  // rename(2), except that the calls numbered in `failing` (from 1) fail with EIO.
  static shell::updater::RenameFunction failing_renames(std::vector<int> failing) {
    // Shared through a shared_ptr so every copy of the returned function counts the same calls; as
    // the tests use it, call 1 moves the bundle aside, call 2 moves the new one in and call 3 puts
    // the previous one back.
    auto count = std::make_shared<int>(0);
    return [count, failing](const char *from, const char *to) {
      ++*count;
      if (std::find(failing.begin(), failing.end(), *count) != failing.end()) {
        // Setting errno makes swap_bundle report "Input/output error (os error 5)" as it would for
        // a real failing rename.
        errno = EIO;
        return -1;
      }
      return std::rename(from, to);
    };
  }
};

TEST_F(BundleSwap, MovesTheNewBundleIn) {
  const auto r = shell::updater::swap_bundle(app.bundle, incoming, previous, aside_error, kept, &std::rename);
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(version_of(app.bundle), "2.0");
  EXPECT_EQ(version_of(previous), "1.0");
  // After success the previous bundle simply stays at `previous`, so nothing is reported as kept.
  EXPECT_FALSE(kept);
}

TEST_F(BundleSwap, AFailedMoveInPutsThePreviousBundleBack) {
  const auto r =
      shell::updater::swap_bundle(app.bundle, incoming, previous, aside_error, kept, failing_renames({2}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Input/output error (os error 5)");
  EXPECT_EQ(version_of(app.bundle), "1.0");
  // The move aside succeeded, so only the move in failed and the third rename put version 1.0
  // back.
  EXPECT_EQ(aside_error, 0);
  EXPECT_FALSE(kept);
}

TEST_F(BundleSwap, WhenThePreviousBundleCannotBePutBackTheErrorSaysWhereItIs) {
  const auto r =
      shell::updater::swap_bundle(app.bundle, incoming, previous, aside_error, kept, failing_renames({2, 3}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Input/output error (os error 5). The previous version could not be put back; "
                            "it is kept at " +
                                previous.string());
  // With calls 2 and 3 failing, the old bundle remains at `previous` and the message gives that
  // path.
  EXPECT_TRUE(kept);
  EXPECT_EQ(version_of(previous), "1.0");
}

TEST_F(BundleSwap, ABundleThatCannotBeMovedAsideIsLeftAlone) {
  const auto r =
      shell::updater::swap_bundle(app.bundle, incoming, previous, aside_error, kept, failing_renames({1}));
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(aside_error, EIO);
  EXPECT_EQ(version_of(app.bundle), "1.0");
  // The first rename failed, so neither path was touched.
  EXPECT_FALSE(fs::exists(previous));
}

// The replacement script run as the current user (`env` in place of pkexec), so that its moves are real.
class PrivilegedScript : public ::testing::Test {
protected:
  TempDir dir;
  // Quotes, spaces and a command substitution stay literal in paths.
  fs::path apps = dir / "apps $(touch pwned)";
  // An apostrophe and double quotes in the bundle name as well.
  fs::path bundle = apps / "it's \"App\".app";
  fs::path incoming = dir / "incoming";

  void SetUp() override {
    make_bundle(bundle, kId, "1.0");
    make_bundle(incoming, kId, "2.0");
  }
};

TEST_F(PrivilegedScript, InstallsACopyOfTheNewBundleAndRemovesTheOldOne) {
  // As a user could leave them after the archive was verified.
  fs::permissions(incoming / "Contents/Resources/version.txt", fs::perms(0666));
  fs::permissions(incoming / "Contents/MacOS/app", fs::perms(04755));
  // env runs the command as the current user, standing in for pkexec.
  const auto result = shell::updater::privileged_replace("env", bundle, incoming);
  ASSERT_TRUE(result.has_value()) << result.error().text;
  EXPECT_EQ(version_of(bundle), "2.0");
  EXPECT_EQ(folder_names(apps), (std::vector<std::string>{bundle.filename().string()}));
  // What is installed is the script's own copy, without write bits for group and others.
  EXPECT_EQ(version_of(incoming), "2.0");
  // Different files: the installed bundle is a copy, and incoming keeps its own 2.0 content.
  EXPECT_FALSE(
      fs::equivalent(incoming / "Contents/Resources/version.txt", bundle / "Contents/Resources/version.txt"));
  EXPECT_EQ(fs::status(bundle / "Contents/Resources/version.txt").permissions(), fs::perms(0644));
  // The setuid bit given to the executable above is gone as well.
  EXPECT_EQ(fs::status(bundle / "Contents/MacOS/app").permissions(), fs::perms(0755));
  // Neither the working directory nor dir gained a file named pwned, so the $(touch pwned) in the
  // folder name was never run.
  EXPECT_FALSE(fs::exists("pwned"));
  EXPECT_FALSE(fs::exists(dir / "pwned"));
}

TEST_F(PrivilegedScript, PutsTheOldBundleBackWhenTheNewOneCannotBeMovedInOrSaysWhereItIsKept) {
  struct Case {
    const char *name;
    const char *failing_moves; // a shell pattern: mv fails for sources that match it
    bool kept;                 // the old bundle cannot be put back either
  };
  const Case cases[] = {
      {"the new bundle cannot be copied", "", false},
      {"the move in fails", "*.new.*", false},
      {"the move in and the move back fail", "*.new.*|*.previous.*", true},
  };
  // A stand-in for the administrator's program that puts a failing mv first on PATH.
  const auto bin = dir / "bin";
  const auto runner = bin / "run-with-failing-mv";
  write_file(runner, "#!/bin/sh\nPATH='" + bin.string() + "':$PATH exec \"$@\"\n", fs::perms(0755));
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(apps);
    make_bundle(bundle, kId, "1.0");
    fs::remove_all(incoming);
    make_bundle(incoming, kId, "2.0");
    // Each case rebuilds both bundles and sets up bin afresh, since an earlier case may have moved
    // or removed them.
    if (*c.failing_moves) {
      write_file(bin / "mv",
                 std::string("#!/bin/sh\ncase \"$4\" in ") + c.failing_moves + ") exit 1;; esac\n" +
                     "exec /bin/mv \"$@\"\n",
                 fs::perms(0755));
    } else {
      fs::remove(bin / "mv");
      fs::remove_all(incoming);
    }

    const auto result = shell::updater::privileged_replace(runner.string(), bundle, incoming);
    ASSERT_FALSE(result.has_value());
    if (!c.kept) {
      EXPECT_EQ(result.error().text, kPrivilegedFailure);
      EXPECT_EQ(version_of(bundle), "1.0");
      EXPECT_EQ(folder_names(apps), (std::vector<std::string>{bundle.filename().string()}));
      continue;
    }
    const std::string said =
        std::string(kPrivilegedFailure) + ". The previous version could not be put back; it is kept at ";
    // The kept path is whatever follows the fixed prefix.
    ASSERT_TRUE(result.error().text.starts_with(said)) << result.error().text;
    const fs::path kept = result.error().text.substr(said.size());
    EXPECT_EQ(kept.parent_path(), apps);
    // For a bundle named "it's \"App\".app" the kept folder is "it's \"App\".app.previous."
    // followed by some suffix, in the same folder.
    EXPECT_TRUE(kept.filename().string().starts_with(bundle.filename().string() + ".previous.")) << kept;
    EXPECT_EQ(version_of(kept), "1.0");
    // The kept folder is the only entry, so the bundle's own path is empty after this failure.
    EXPECT_EQ(folder_names(apps), (std::vector<std::string>{kept.filename().string()}));
  }
}

TEST_F(PrivilegedScript, ProgramThatCannotStartOrFailsIsTheSameFailure) {
  // false starts and exits with 1; the other name cannot be started at all; both give the same
  // text.
  for (const char *program : {"false", "no-such-privilege-program"}) {
    SCOPED_TRACE(program);
    const auto result = shell::updater::privileged_replace(program, bundle, incoming);
    ASSERT_FALSE(result.has_value());
    EXPECT_EQ(result.error().text, kPrivilegedFailure);
    EXPECT_EQ(version_of(bundle), "1.0");
  }
}

// Installations run by a helper process as an unprivileged user, so that the file system really
// refuses what it refuses to users (as root the test drops to uid/gid 65534 with setpriv).
class UnprivilegedInstall : public ::testing::Test {
protected:
  Installed app;
  fs::path bin = app.dir / "bin";
  // Inside app.dir, so the ownership change in run_helper reaches it too.
  fs::path archive_file = app.dir / "update.tar.gz";

  // A stand-in for `name` on PATH that records its arguments (NUL-separated) and exits with `status`.
  void fake_program(const std::string &name, int status) {
    // Each argument is followed by a NUL so arguments with spaces or newlines come back whole; the
    // redirection rewrites the record on every run.
    write_file(bin / name,
               "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\0' \"$a\"; done > '" + record(name).string() +
                   "'\nexit " + std::to_string(status) + "\n",
               fs::perms(0755));
  }
  fs::path record(const std::string &name) const { return app.dir / (name + ".args"); }
  // Splits on NUL; the NUL after the last argument ends the loop, so "a\0b\0" gives {"a", "b"} and
  // text without a NUL gives nothing.
  std::vector<std::string> recorded(const std::string &name) const {
    std::vector<std::string> args;
    const std::string text = read_file(record(name));
    for (std::size_t start = 0, end; (end = text.find('\0', start)) != std::string::npos; start = end + 1) {
      args.push_back(text.substr(start, end - start));
    }
    return args;
  }

  // `system_path`: PATH goes on with the test's own; otherwise only the stand-ins are found.
  ProcessResult run_helper(const std::vector<std::uint8_t> &archive, bool system_path = true) {
    fs::create_directories(bin);
    // Hands the whole test folder to the unprivileged id, so the helper running as that user can
    // write the archive, working folders and records there.
    if (::geteuid() == 0)
      chown_tree(app.dir.path());
    const char *path = std::getenv("PATH");
    const std::string rest = system_path ? std::string(":") + (path ? path : "/usr/bin:/bin") : "";
    return run_install_helper(archive, archive_file, app.bundle, kId,
                              {"PATH=" + bin.string() + rest, "TMPDIR=" + app.tmp.string()}, true);
  }

  // lchown changes symbolic links themselves, never their targets; ASSERT_EQ ends this function at
  // the first failure.
  static void chown_tree(const fs::path &root) {
    ASSERT_EQ(::lchown(root.c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    for (const auto &e : fs::recursive_directory_iterator(root)) {
      ASSERT_EQ(::lchown(e.path().c_str(), kUnprivilegedId, kUnprivilegedId), 0);
    }
  }
};

TEST_F(UnprivilegedInstall, AReadOnlyNewBundleFolderIsRenamedInBesideTheOldOne) {
  // Moving a folder recorded read-only to another folder needs write access to it; the working
  // folders lie beside the bundle, so the new bundle is only renamed within the same folder.
  auto entries = bundle_entries("Viewer.app", kId, "2.0");
  // The bundle folder entry becomes read-only.
  entries.front().mode = 0555;
  fake_program("touch", 0);

  const auto run = run_helper(make_tar_gz(entries));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "done\n");
  EXPECT_EQ(version_of(app.bundle), "2.0");
  EXPECT_EQ(folder_names(app.apps), (std::vector<std::string>{"App.app"}));
  EXPECT_TRUE(folder_names(app.tmp).empty());
  // touch ran exactly once, on the installed bundle's path.
  EXPECT_EQ(recorded("touch"), (std::vector<std::string>{app.bundle.string()}));
}

TEST_F(UnprivilegedInstall, ATempFolderThatCannotBeUsedIsAnIoError) {
  // The bundle's folder refuses the working folders, and the temporary folder does not exist.
  fs::permissions(app.apps, fs::perms(0555));
  fs::remove(app.tmp);
  const auto run = run_helper(make_tar_gz(bundle_entries("Viewer.app", kId, "2.0")));
  EXPECT_EQ(run.status, 1);
  // The error comes from the missing fallback folder, not a permission denial, and the bundle
  // keeps version 1.0.
  EXPECT_EQ(run.output, "No such file or directory (os error 2)\n");
  EXPECT_EQ(version_of(app.bundle), "1.0");
}

TEST_F(UnprivilegedInstall, PermissionDeniedRunsTheFixedScriptThroughPkexec) {
  fake_program("pkexec", 0);
  fake_program("touch", 0);
  // Read-only apps makes the replacement need administrator rights.
  fs::permissions(app.apps, fs::perms(0555));

  const auto run = run_helper(make_tar_gz(bundle_entries("Viewer.app", kId, "2.0")));
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "done\n");

  const auto args = recorded("pkexec");
  ASSERT_EQ(args.size(), 6u);
  const auto expected = shell::updater::privileged_replace_command("pkexec", app.bundle, args[5]);
  EXPECT_EQ(args, std::vector<std::string>(expected.begin() + 1, expected.end()));
  EXPECT_EQ((std::vector<std::string>{args[0], args[1], args[3], args[4]}),
            (std::vector<std::string>{"/bin/sh", "-c", "sh", app.bundle.string()}));
  // The sixth argument is the extraction folder in TMPDIR, named updated_app_extr_ followed by six
  // letters or digits.
  EXPECT_EQ(fs::path(args[5]).parent_path(), app.tmp);
  EXPECT_TRUE(
      std::regex_match(fs::path(args[5]).filename().string(), std::regex("updated_app_extr_[A-Za-z0-9]{6}")))
      << args[5];
  EXPECT_FALSE(fs::exists(record("touch"))) << "the privileged script renews the time itself";
  EXPECT_TRUE(folder_names(app.tmp).empty());
}

TEST_F(UnprivilegedInstall, PkexecRefusedOrMissingFailsAndKeepsTheBundle) {
  // Every non-zero exit and a missing pkexec must give the same failure.
  for (int status : {126, 127, 1, -1}) { // -1: no pkexec on PATH
    SCOPED_TRACE(status);
    fs::remove_all(bin);
    fs::create_directories(bin);
    if (status >= 0)
      fake_program("pkexec", status);
    fake_program("touch", 0);
    // The record lives in app.dir, which remove_all(bin) leaves alone; removing it here means the
    // check below concerns this round only.
    std::filesystem::remove(record("touch"));
    fs::permissions(app.apps, fs::perms(0555));

    const auto run = run_helper(make_tar_gz(bundle_entries("Viewer.app", kId, "2.0")), status >= 0);
    EXPECT_EQ(run.status, 1);
    EXPECT_EQ(run.output, std::string(kPrivilegedFailure) + "\n");
    EXPECT_EQ(version_of(app.bundle), "1.0");
    EXPECT_TRUE(folder_names(app.tmp).empty());
    // touch is not run when the replacement failed.
    EXPECT_FALSE(fs::exists(record("touch")));
  }
}

} // namespace
