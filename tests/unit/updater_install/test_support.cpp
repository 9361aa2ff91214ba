/*
 * Helpers shared by the updater install tests. They cover temporary folders, reading and writing
 * files, running child processes with captured output, minisign key generation and signing, and
 * building tar.gz archives and bundles in memory. run_process is the common path for every
 * external tool: it spawns the program with posix_spawnp, merges stdout and stderr into one pipe,
 * and returns the output with an exit status. Archives are built with libarchive writing into a
 * byte vector through a callback. Several helpers throw std::runtime_error when a setup step
 * fails.
 */
#include "test_support.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <iterator>
#include <random>
#include <stdexcept>

#include <archive.h>
#include <archive_entry.h>
#include <fcntl.h>
#include <sodium.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

// The parent's environment, which run_process copies into each child before applying its extra
// variables.
extern char **environ;

namespace updater_test {

// mkdtemp replaces the trailing XXXXXX with a unique suffix and creates the folder. canonical then
// resolves any symbolic links in the temporary path, so paths built from path_ contain none.
TempDir::TempDir() {
  std::string pattern = (fs::temp_directory_path() / "updater-install-test-XXXXXX").string();
  if (!::mkdtemp(pattern.data()))
    throw std::runtime_error("mkdtemp failed");
  path_ = fs::canonical(pattern);
}

// Every call takes an error_code, so the destructor never throws. Only real folders get owner
// permissions added, so symbolic links are not followed to change anything outside path_.
TempDir::~TempDir() {
  // Make read-only folders removable first.
  std::error_code ec;
  for (auto it = fs::recursive_directory_iterator(path_, ec); !ec && it != fs::recursive_directory_iterator();
       it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec)) {
      fs::permissions(it->path(), fs::perms::owner_all, fs::perm_options::add, ec);
    }
  }
  fs::remove_all(path_, ec);
}

// The mode is applied after the content is written, so a read-only mode does not stop the write
// itself.
void write_file(const fs::path &path, const std::string &content, fs::perms mode) {
  fs::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary | std::ios::trunc) << content;
  fs::permissions(path, mode);
}

// Reads the whole file as bytes and throws if it cannot be opened, so a missing file fails the
// calling test.
std::string read_file(const fs::path &path) {
  std::ifstream in(path, std::ios::binary);
  if (!in)
    throw std::runtime_error("cannot read " + path.string());
  return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

std::vector<std::uint8_t> read_bytes(const fs::path &path) {
  const std::string text = read_file(path);
  return std::vector<std::uint8_t>(text.begin(), text.end());
}

// sodium_base64_encoded_len counts the terminating NUL, so the result is shortened by one. Three
// input bytes give a length of 5 and an output of 4 characters.
std::string base64(const std::string &bytes) {
  const std::size_t size = sodium_base64_encoded_len(bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  std::string out(size, '\0');
  sodium_bin2base64(out.data(), size, reinterpret_cast<const unsigned char *>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  out.resize(size - 1);
  return out;
}

// The child gets the parent's environment, minus each variable that an extra entry redefines, with
// the extras appended after. With extra "PATH=/x", the parent's "PATH=..." is dropped, while
// "PATHS=..." is kept because the compared prefix includes the '='.
ProcessResult run_process(const std::vector<std::string> &argv, const std::vector<std::string> &extra_env) {
  std::vector<std::string> env_items;
  for (char **e = environ; *e; ++e) {
    const std::string item = *e;
    // For an entry with no '=', find returns npos and npos + 1 is 0, so the name is empty. Every
    // extra then starts with it, and the entry is dropped whenever any extras are given.
    const auto name = item.substr(0, item.find('=') + 1);
    bool replaced = false;
    for (const auto &extra : extra_env)
      replaced = replaced || extra.starts_with(name);
    if (!replaced)
      env_items.push_back(item);
  }
  env_items.insert(env_items.end(), extra_env.begin(), extra_env.end());
  std::vector<char *> envp, args;
  for (auto &e : env_items)
    envp.push_back(e.data());
  envp.push_back(nullptr);
  // Copies are needed because posix_spawnp takes mutable char pointers.
  std::vector<std::string> argv_copy = argv;
  for (auto &a : argv_copy)
    args.push_back(a.data());
  args.push_back(nullptr);

  int pipe_fds[2];
  // Close-on-exec keeps the child from holding extra copies of the pipe. It keeps only the write
  // end duplicated onto 1 and 2, since dup2 clears the flag.
  if (::pipe2(pipe_fds, O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  // The child reads end of file on standard input instead of inheriting the test's.
  posix_spawn_file_actions_addopen(&actions, 0, "/dev/null", O_RDONLY, 0);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 1);
  posix_spawn_file_actions_adddup2(&actions, pipe_fds[1], 2);
  pid_t pid = 0;
  // posix_spawnp searches PATH for args[0] and returns an error number rather than setting errno.
  // On failure, the output holds that error's text.
  const int rc = posix_spawnp(&pid, args[0], &actions, nullptr, args.data(), envp.data());
  posix_spawn_file_actions_destroy(&actions);
  ::close(pipe_fds[1]);
  ProcessResult result;
  if (rc != 0) {
    ::close(pipe_fds[0]);
    result.output = std::strerror(rc);
    return result;
  }
  char buffer[4096];
  // Reads until every write end in the child is closed, retrying on EINTR and stopping on any
  // other error.
  for (ssize_t n; (n = ::read(pipe_fds[0], buffer, sizeof buffer)) != 0;) {
    if (n < 0 && errno == EINTR)
      continue;
    if (n < 0)
      break;
    result.output.append(buffer, static_cast<std::size_t>(n));
  }
  ::close(pipe_fds[0]);
  int status = 0;
  while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // A signal death is reported as 128 plus the signal number, as shells do; for example SIGKILL
  // (9) gives 137.
  result.status = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
  return result;
}

// Only when running as root, the command is wrapped in setpriv so that it runs as kUnprivilegedId
// for both user and group, with no supplementary groups. Otherwise the command is already
// unprivileged and is returned as is.
std::vector<std::string> unprivileged(std::vector<std::string> argv) {
  if (::geteuid() != 0)
    return argv;
  const std::string id = std::to_string(kUnprivilegedId);
  std::vector<std::string> out = {"setpriv", "--reuid=" + id, "--regid=" + id, "--clear-groups"};
  out.insert(out.end(), argv.begin(), argv.end());
  return out;
}

// The archive is written to archive_file first, because the helper takes the archive's path, the
// bundle and the identifier as arguments.
ProcessResult run_install_helper(const std::vector<std::uint8_t> &archive, const fs::path &archive_file,
                                 const fs::path &bundle, const std::string &identifier,
                                 const std::vector<std::string> &extra_env, bool as_unprivileged_user) {
  write_file(archive_file, std::string(archive.begin(), archive.end()));
  std::vector<std::string> argv = {UPDATER_INSTALL_HELPER, archive_file.string(), bundle.string(),
                                   identifier};
  return run_process(as_unprivileged_user ? unprivileged(argv) : argv, extra_env);
}

// minisign -G makes the pair without a password (-W), overwriting existing files (-f). Keys go to
// `<name>.pub` and `<name>.key` in the given folder.
KeyPair make_key_pair(const fs::path &folder, const std::string &name) {
  KeyPair keys{folder / (name + ".pub"), folder / (name + ".key")};
  const auto made = run_process(
      {"minisign", "-G", "-f", "-W", "-p", keys.public_key.string(), "-s", keys.secret_key.string()});
  if (made.status != 0)
    throw std::runtime_error("minisign -G failed: " + made.output);
  return keys;
}

// Signs with -l when legacy is set and returns the whole .minisig file, base64-encoded, in the
// form a signature field carries.
std::string sign_file(const KeyPair &keys, const fs::path &file, bool legacy,
                      const std::string &trusted_comment) {
  const auto sig = fs::path(file.string() + ".minisig");
  std::vector<std::string> argv = {"minisign", "-S",           "-s", keys.secret_key.string(),
                                   "-m",       file.string(),  "-x", sig.string(),
                                   "-t",       trusted_comment};
  if (legacy)
    argv.push_back("-l");
  const auto signed_ = run_process(argv);
  if (signed_.status != 0)
    throw std::runtime_error("minisign -S failed: " + signed_.output);
  return base64(read_file(sig));
}

namespace {

// libarchive write callback that appends each block to the vector passed as client data. Returning
// the full length reports every byte as written.
la_ssize_t append_to_vector(struct archive *, void *client, const void *buffer, size_t length) {
  auto *out = static_cast<std::vector<std::uint8_t> *>(client);
  const auto *bytes = static_cast<const std::uint8_t *>(buffer);
  out->insert(out->end(), bytes, bytes + length);
  return static_cast<la_ssize_t>(length);
}

// A gzip stream into `out`, in the format `set_format` chooses, with no zero padding after it.
struct GzipWriter {
  // Created in the member initializer, before the constructor body sets the filter and format,
  // which libarchive needs before archive_write_open.
  struct archive *a = archive_write_new();
  GzipWriter(std::vector<std::uint8_t> &out, int (*set_format)(struct archive *)) {
    archive_write_add_filter_gzip(a);
    set_format(a);
    archive_write_set_bytes_in_last_block(a, 1);
    archive_write_open(a, &out, nullptr, append_to_vector, nullptr);
  }
  ~GzipWriter() { archive_write_free(a); }
  // Copying is deleted, because two copies would free the same archive handle.
  GzipWriter(const GzipWriter &) = delete;
  GzipWriter &operator=(const GzipWriter &) = delete;
};

} // namespace

// Writes the entries in the given order in restricted pax format. Each entry's kind decides its
// file type and what `content` means: file data, a symbolic link target, or a hard link target.
std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry> &entries) {
  std::vector<std::uint8_t> out;
  GzipWriter w(out, archive_write_set_format_pax_restricted);
  for (const auto &e : entries) {
    archive_entry *entry = archive_entry_new();
    archive_entry_set_pathname(entry, e.path.c_str());
    archive_entry_set_mtime(entry, e.mtime, 0);
    archive_entry_set_perm(entry, static_cast<mode_t>(e.mode));
    switch (e.kind) {
    case TarEntry::Kind::file:
      archive_entry_set_filetype(entry, AE_IFREG);
      // Only regular files carry a size. A hard link entry is typed regular but has no size, so no
      // data follows it.
      archive_entry_set_size(entry, static_cast<la_int64_t>(e.content.size()));
      break;
    case TarEntry::Kind::folder:
      archive_entry_set_filetype(entry, AE_IFDIR);
      break;
    case TarEntry::Kind::symlink:
      archive_entry_set_filetype(entry, AE_IFLNK);
      archive_entry_set_symlink(entry, e.content.c_str());
      break;
    case TarEntry::Kind::hardlink:
      archive_entry_set_filetype(entry, AE_IFREG);
      archive_entry_set_hardlink(entry, e.content.c_str());
      break;
    case TarEntry::Kind::char_device:
      archive_entry_set_filetype(entry, AE_IFCHR);
      archive_entry_set_rdevmajor(entry, 1);
      archive_entry_set_rdevminor(entry, 3); // /dev/null
      break;
    case TarEntry::Kind::fifo:
      archive_entry_set_filetype(entry, AE_IFIFO);
      break;
    }
    // A rejected header throws at once, with libarchive's message.
    if (archive_write_header(w.a, entry) != ARCHIVE_OK) {
      throw std::runtime_error(std::string("tar entry: ") + archive_error_string(w.a));
    }
    if (e.kind == TarEntry::Kind::file && !e.content.empty()) {
      archive_write_data(w.a, e.content.data(), e.content.size());
    }
    archive_entry_free(entry);
  }
  // Closing flushes the gzip trailer into `out` before it is returned. The handle itself is freed
  // by GzipWriter's destructor.
  archive_write_close(w.a);
  return out;
}

// The raw format writes one entry's data with no tar header, so the result is plain gzip of
// `data`. Return values here are not checked.
std::vector<std::uint8_t> make_gzip(const std::string &data) {
  std::vector<std::uint8_t> out;
  GzipWriter w(out, archive_write_set_format_raw);
  archive_entry *entry = archive_entry_new();
  archive_entry_set_filetype(entry, AE_IFREG);
  archive_entry_set_size(entry, static_cast<la_int64_t>(data.size()));
  archive_write_header(w.a, entry);
  archive_write_data(w.a, data.data(), data.size());
  archive_entry_free(entry);
  archive_write_close(w.a);
  return out;
}

// Values are inserted without escaping, so tests can place names such as "../viewer" or ""
// directly in CFBundleExecutable.
std::string info_plist(const std::string &executable, const std::string &identifier,
                       const std::string &version) {
  return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n"
         "<!DOCTYPE plist PUBLIC \"-//Apple//DTD PLIST 1.0//EN\" "
         "\"http://www.apple.com/DTDs/PropertyList-1.0.dtd\">\n"
         "<plist version=\"1.0\">\n<dict>\n"
         "  <key>CFBundleExecutable</key>\n  <string>" +
         executable + "</string>\n  <key>CFBundleIdentifier</key>\n  <string>" + identifier +
         "</string>\n  <key>CFBundleShortVersionString</key>\n  <string>" + version +
         "</string>\n</dict>\n</plist>\n";
}

// The executable script prints the version, and Resources/version.txt holds it, so an installed
// bundle's version can be checked by content.
void make_bundle(const fs::path &bundle, const std::string &identifier, const std::string &version,
                 const std::string &executable) {
  write_file(bundle / "Contents" / "Info.plist", info_plist(executable, identifier, version));
  write_file(bundle / "Contents" / "MacOS" / executable, "#!/bin/sh\necho " + version + "\n",
             fs::perms(0755));
  write_file(bundle / "Contents" / "Resources" / "version.txt", version);
}

// Same layout as make_bundle, but the executable is always named "app". Each folder is listed,
// with a trailing slash, before the entries inside it.
std::vector<TarEntry> bundle_entries(const std::string &name, const std::string &identifier,
                                     const std::string &version) {
  using K = TarEntry::Kind;
  return {
      {name + "/", K::folder, "", 0755},
      {name + "/Contents/", K::folder, "", 0755},
      {name + "/Contents/Info.plist", K::file, info_plist("app", identifier, version), 0644},
      {name + "/Contents/MacOS/", K::folder, "", 0755},
      {name + "/Contents/MacOS/app", K::file, "#!/bin/sh\necho " + version + "\n", 0755},
      {name + "/Contents/Resources/", K::folder, "", 0755},
      {name + "/Contents/Resources/version.txt", K::file, version, 0644},
  };
}

// Names are sorted so comparisons do not depend on directory order. directory_iterator throws if
// the folder is missing.
std::vector<std::string> folder_names(const fs::path &folder) {
  std::vector<std::string> names;
  for (const auto &e : fs::directory_iterator(folder))
    names.push_back(e.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

} // namespace updater_test
