#pragma once
// Shared helpers of the updater installation tests: folders, files, processes, archives, keys.

#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace updater_test {

namespace fs = std::filesystem;

// A fresh folder under the system's temporary folder, removed with its contents at the end.
class TempDir {
public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir &) = delete;
  TempDir &operator=(const TempDir &) = delete;
  const fs::path &path() const { return path_; }
  fs::path operator/(const fs::path &p) const { return path_ / p; }

private:
  fs::path path_;
};

void write_file(const fs::path &path, const std::string &content, fs::perms mode = fs::perms(0644));
std::string read_file(const fs::path &path);
std::vector<std::uint8_t> read_bytes(const fs::path &path);
std::string base64(const std::string &bytes);

struct ProcessResult {
  int status = -1;    // exit status, or 128 + signal number
  std::string output; // standard output and standard error
};

// Runs argv (looked up through PATH) with stdin from /dev/null; `extra_env` holds "NAME=value" items
// that are added to or replace the environment.
ProcessResult run_process(const std::vector<std::string> &argv,
                          const std::vector<std::string> &extra_env = {});

// The user and group that tests drop to when they run as root (setpriv), so that the file system
// refuses what it refuses to users.
inline constexpr unsigned kUnprivilegedId = 65534;
// `argv` run as that user when the test runs as root; unchanged otherwise.
std::vector<std::string> unprivileged(std::vector<std::string> argv);

// Runs the installation helper (updater_install_helper) on `archive`, with the extra environment items.
ProcessResult run_install_helper(const std::vector<std::uint8_t> &archive, const fs::path &archive_file,
                                 const fs::path &bundle, const std::string &identifier,
                                 const std::vector<std::string> &extra_env, bool as_unprivileged_user);

// A Minisign key pair without a password, made by the minisign tool.
struct KeyPair {
  fs::path public_key;
  fs::path secret_key;
  std::string public_key_b64() const { return base64(read_file(public_key)); }
};
KeyPair make_key_pair(const fs::path &folder, const std::string &name);

// Signs `file` with the minisign tool and returns the base64 text of the signature file.
std::string sign_file(const KeyPair &keys, const fs::path &file, bool legacy,
                      const std::string &trusted_comment = "timestamp:1700000000");

// One entry of a tar archive made for a test.
struct TarEntry {
  enum class Kind { file, folder, symlink, hardlink, char_device, fifo };
  std::string path;
  Kind kind = Kind::file;
  std::string content; // file content, or the link target
  int mode = 0644;
  long mtime = 1600000000;
};
std::vector<std::uint8_t> make_tar_gz(const std::vector<TarEntry> &entries);
// `data` compressed with gzip and nothing else.
std::vector<std::uint8_t> make_gzip(const std::string &data);

// Info.plist text with the given bundle keys.
std::string info_plist(const std::string &executable, const std::string &identifier,
                       const std::string &version);
// A bundle folder with Contents/Info.plist, Contents/MacOS/<executable> and Contents/Resources/.
void make_bundle(const fs::path &bundle, const std::string &identifier, const std::string &version,
                 const std::string &executable = "app");
// Entries of an archive that holds such a bundle under `name`, with a marker file holding `version`.
std::vector<TarEntry> bundle_entries(const std::string &name, const std::string &identifier,
                                     const std::string &version);

// Names of the entries in `folder`.
std::vector<std::string> folder_names(const fs::path &folder);

} // namespace updater_test
