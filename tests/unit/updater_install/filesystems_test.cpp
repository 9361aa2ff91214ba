// Installations where the bundle and the temporary folder lie on different file systems, as on
// machines with /tmp on tmpfs or /home on its own partition, run by an unprivileged user.
//
// Runs inside tests/sandbox/run as root: each test mounts two tmpfs of its own (one for the bundle's
// folder, one for TMPDIR) in the sandbox's private mount namespace, and a stand-in pkexec, installed
// setuid root, plays the administrator's part.
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include "test_support.h"

namespace {

using namespace updater_test;
using K = TarEntry::Kind;

constexpr const char *kId = "com.example.viewer";

struct Owner {
  unsigned uid = 0;
  unsigned gid = 0;
  friend bool operator==(const Owner &, const Owner &) = default;
};

// Owner, mode and content of every entry below (and including) `root`, symbolic links left out.
struct TreeEntry {
  std::string path;
  Owner owner;
  int mode = 0;
  std::string content; // of a file
  friend bool operator==(const TreeEntry &, const TreeEntry &) = default;
};
std::vector<TreeEntry> tree_of(const fs::path &root) {
  std::vector<TreeEntry> out;
  auto add = [&out, &root](const fs::path &p) {
    struct stat st {};
    ::lstat(p.c_str(), &st);
    if (!S_ISLNK(st.st_mode)) {
      out.push_back({p.lexically_relative(root).string(),
                     {st.st_uid, st.st_gid},
                     static_cast<int>(st.st_mode & 07777),
                     S_ISREG(st.st_mode) ? read_file(p) : std::string()});
    }
  };
  add(root);
  for (const auto &e : fs::recursive_directory_iterator(root))
    add(e.path());
  return out;
}

void chown_tree(const fs::path &root, Owner owner) {
  ASSERT_EQ(::lchown(root.c_str(), owner.uid, owner.gid), 0);
  for (const auto &e : fs::recursive_directory_iterator(root))
    ASSERT_EQ(::lchown(e.path().c_str(), owner.uid, owner.gid), 0);
}

// A tmpfs mounted on a new folder for the test's lifetime.
class TmpfsMount {
public:
  explicit TmpfsMount(fs::path where, const std::string &options = "mode=0755") : path_(std::move(where)) {
    fs::create_directories(path_);
    mounted_ = ::mount("tmpfs", path_.c_str(), "tmpfs", 0, options.c_str()) == 0;
  }
  ~TmpfsMount() {
    if (mounted_)
      ::umount2(path_.c_str(), MNT_DETACH);
  }
  TmpfsMount(const TmpfsMount &) = delete;
  TmpfsMount &operator=(const TmpfsMount &) = delete;
  bool mounted() const { return mounted_; }
  const fs::path &path() const { return path_; }

private:
  fs::path path_;
  bool mounted_ = false;
};

dev_t device_of(const fs::path &p) {
  struct stat st {};
  ::stat(p.c_str(), &st);
  return st.st_dev;
}

class AcrossFileSystems : public ::testing::Test {
protected:
  TempDir dir;
  TmpfsMount bundle_fs{dir / "bundle-fs"};
  TmpfsMount tmp_fs{dir / "tmp-fs"};
  fs::path tmp = tmp_fs.path();
  fs::path bin = dir / "bin";
  fs::path unprivileged_owner_dir = dir / "user";

  void SetUp() override {
    ASSERT_TRUE(std::getenv("KOVREM_SANDBOX")) << "needs the sandbox: run through tests/sandbox/run";
    ASSERT_EQ(::geteuid(), 0u) << "needs root inside the sandbox";
    ASSERT_TRUE(bundle_fs.mounted() && tmp_fs.mounted());
    ASSERT_NE(device_of(bundle_fs.path()), device_of(tmp));
    fs::permissions(tmp, fs::perms(01777));
    // The test's own folders must be reachable by the unprivileged user.
    fs::permissions(dir.path(), fs::perms(0755));
    fs::create_directories(bin);
    fs::create_directories(unprivileged_owner_dir);
    chown_tree(unprivileged_owner_dir, {kUnprivilegedId, kUnprivilegedId});
  }

  // The stand-in pkexec on PATH, setuid root; it records nothing, it only runs the command as root.
  void install_pkexec() {
    fs::copy_file(UPDATER_STANDIN_PKEXEC, bin / "pkexec");
    ASSERT_EQ(::chown((bin / "pkexec").c_str(), 0, 0), 0);
    ASSERT_EQ(::chmod((bin / "pkexec").c_str(), 04755), 0);
  }

  ProcessResult install_as_user(const std::vector<std::uint8_t> &archive, const fs::path &bundle) {
    return install_as_user(archive, bundle, tmp);
  }
  ProcessResult install_as_user(const std::vector<std::uint8_t> &archive, const fs::path &bundle,
                                const fs::path &temp_folder) {
    const char *path = std::getenv("PATH");
    return run_install_helper(
        archive, unprivileged_owner_dir / "update.tar.gz", bundle, kId,
        {"TMPDIR=" + temp_folder.string(), "PATH=" + bin.string() + ":" + (path ? path : "/usr/bin:/bin")},
        true);
  }
};

TEST_F(AcrossFileSystems, TheUsersOwnBundleIsReplacedBesideItself) {
  const auto apps = bundle_fs.path() / "apps";
  const auto bundle = apps / "App.app";
  make_bundle(bundle, kId, "1.0");
  chown_tree(apps, {kUnprivilegedId, kUnprivilegedId});

  const auto run = install_as_user(make_tar_gz(bundle_entries("Viewer.app", kId, "2.0")), bundle);
  EXPECT_EQ(run.status, 0) << run.output;
  EXPECT_EQ(run.output, "done\n");
  EXPECT_EQ(read_file(bundle / "Contents/Resources/version.txt"), "2.0");
  EXPECT_EQ(folder_names(apps), (std::vector<std::string>{"App.app"}));
  EXPECT_TRUE(folder_names(tmp).empty());
  for (const auto &e : tree_of(bundle))
    EXPECT_EQ(e.owner, (Owner{kUnprivilegedId, kUnprivilegedId})) << e.path;
}

TEST_F(AcrossFileSystems, ABundleInAFolderOfRootsIsReplacedByRootAndLeftWritableOnlyByItsOwner) {
  install_pkexec();
  struct Case {
    const char *name;
    Owner previous; // the installed bundle's owner; the new one gets it too
  };
  const Case cases[] = {{"root's bundle", {0, 0}}, {"another user's bundle", {1234, 1235}}};
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    const auto opt = bundle_fs.path() / "opt";
    fs::remove_all(opt);
    const auto bundle = opt / "Kovrem.app";
    make_bundle(bundle, kId, "1.0");
    chown_tree(bundle, c.previous);
    fs::permissions(opt, fs::perms(0755));

    // Writable bits for group and others in the archive must not reach the installed bundle.
    auto entries = bundle_entries("Viewer.app", kId, "2.0");
    entries.front().mode = 0777;
    entries.push_back({"Viewer.app/Contents/Resources/shared.txt", K::file, "shared", 0666});
    entries.push_back({"Viewer.app/Contents/Resources/link", K::symlink, "shared.txt"});

    const auto run = install_as_user(make_tar_gz(entries), bundle);
    EXPECT_EQ(run.status, 0) << run.output;
    EXPECT_EQ(run.output, "done\n");
    EXPECT_EQ(read_file(bundle / "Contents/Resources/version.txt"), "2.0");
    EXPECT_EQ(fs::read_symlink(bundle / "Contents/Resources/link"), "shared.txt");
    EXPECT_EQ(folder_names(opt), (std::vector<std::string>{"Kovrem.app"}));
    EXPECT_TRUE(folder_names(tmp).empty());
    for (const auto &e : tree_of(bundle)) {
      EXPECT_EQ(e.owner, c.previous) << e.path;
      EXPECT_EQ(e.mode & 022, 0) << e.path;
    }
    EXPECT_EQ(fs::status(bundle).permissions(), fs::perms(0755));
    EXPECT_EQ(fs::status(bundle / "Contents/Resources/shared.txt").permissions(), fs::perms(0644));
  }
}

TEST_F(AcrossFileSystems, ARefusedAdministratorLeavesTheBundleAsItWas) {
  // No pkexec on PATH that can become root: the stand-in without its setuid bit.
  install_pkexec();
  ASSERT_EQ(::chmod((bin / "pkexec").c_str(), 0755), 0);
  const auto opt = bundle_fs.path() / "opt";
  const auto bundle = opt / "Kovrem.app";
  make_bundle(bundle, kId, "1.0");
  const auto before = tree_of(bundle);

  const auto run = install_as_user(make_tar_gz(bundle_entries("Viewer.app", kId, "2.0")), bundle);
  EXPECT_EQ(run.status, 1);
  EXPECT_EQ(run.output, "Failed to move the new app into place\n");
  EXPECT_EQ(read_file(bundle / "Contents/Resources/version.txt"), "1.0");
  EXPECT_EQ(folder_names(opt), (std::vector<std::string>{"Kovrem.app"}));
  EXPECT_TRUE(folder_names(tmp).empty());
  const auto after = tree_of(bundle);
  ASSERT_EQ(after.size(), before.size());
  for (std::size_t i = 0; i < after.size(); ++i) {
    EXPECT_EQ(after[i].path, before[i].path);
    EXPECT_EQ(after[i].owner, before[i].owner) << after[i].path;
    EXPECT_EQ(after[i].mode, before[i].mode) << after[i].path;
  }
}

TEST_F(AcrossFileSystems, AFileSystemThatFillsUpDuringTheInstallLeavesThePreviousBundleAsItWas) {
  install_pkexec();
  // The new executable is larger than the free space of the small file system.
  auto entries = bundle_entries("Viewer.app", kId, "2.0");
  entries[4].content = std::string(3 << 20, 'x');
  const auto archive = make_tar_gz(entries);
  struct Case {
    const char *name;
    bool users_folder;    // the bundle lies in the user's own folder (else in one of root's)
    bool small_bundle_fs; // the bundle's file system is the small one (else TMPDIR's)
    const char *error;
  };
  const Case cases[] = {
      {"extracted beside the user's bundle", true, true, "No space left on device (os error 28)"},
      {"extracted in TMPDIR for root's bundle", false, false, "No space left on device (os error 28)"},
      {"copied in by the administrator", false, true, "Failed to move the new app into place"},
  };
  int round = 0;
  for (const auto &c : cases) {
    SCOPED_TRACE(c.name);
    TmpfsMount small{dir / ("small-fs-" + std::to_string(round++)), "mode=0755,size=1m"};
    ASSERT_TRUE(small.mounted());
    const auto apps =
        (c.small_bundle_fs ? small.path() : bundle_fs.path()) / ("apps-" + std::to_string(round));
    const auto temp_folder = c.small_bundle_fs ? tmp : small.path();
    fs::permissions(temp_folder, fs::perms(01777));
    const auto bundle = apps / "Kovrem.app";
    make_bundle(bundle, kId, "1.0");
    if (c.users_folder)
      chown_tree(apps, {kUnprivilegedId, kUnprivilegedId});
    const auto before = tree_of(bundle);

    const auto run = install_as_user(archive, bundle, temp_folder);
    EXPECT_EQ(run.status, 1);
    // Before it, cp may have said what it could not write.
    EXPECT_TRUE(run.output.ends_with(std::string(c.error) + "\n")) << run.output;
    if (c.users_folder || !c.small_bundle_fs)
      EXPECT_EQ(run.output, std::string(c.error) + "\n");
    EXPECT_TRUE(tree_of(bundle) == before) << "the previous bundle changed";
    EXPECT_EQ(folder_names(apps), (std::vector<std::string>{"Kovrem.app"}));
    EXPECT_TRUE(folder_names(temp_folder).empty());
  }
}

} // namespace
