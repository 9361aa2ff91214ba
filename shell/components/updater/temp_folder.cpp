/*
 * Creates uniquely named private working folders and removes folder trees, retrying once after
 * restoring owner permissions.
 */
#include "shell/components/updater/temp_folder.h"

#include <cerrno>
#include <random>
#include <string>
#include <system_error>

#include <sys/stat.h>

#include "shell/components/updater/io_error.h"

namespace shell::updater {
namespace {

constexpr std::string_view kNameSymbols = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789";
constexpr int kRandomLength = 6;
constexpr int kAttempts = 100;

// symlink_status keeps links to folders from being followed; owner rwx is added to each folder
// recursively, and errors are ignored.
void make_folders_writable(const std::filesystem::path &path) {
  namespace fs = std::filesystem;
  std::error_code ec;
  if (!fs::is_directory(fs::symlink_status(path, ec)))
    return;
  const auto owner_all = fs::perms::owner_read | fs::perms::owner_write | fs::perms::owner_exec;
  fs::permissions(path, owner_all, fs::perm_options::add, ec);
  for (fs::directory_iterator it(path, ec), end; !ec && it != end; it.increment(ec)) {
    make_folders_writable(it->path());
  }
}

} // namespace

Result<std::filesystem::path> create_temp_folder(const std::filesystem::path &parent,
                                                 std::string_view prefix) {
  std::random_device device;
  std::uniform_int_distribution<std::size_t> pick(0, kNameSymbols.size() - 1);
  int last_errno = EEXIST;
  // Up to 100 names are tried; only EEXIST leads to another try, and any other error stops at once
  // and is returned.
  for (int attempt = 0; attempt < kAttempts; ++attempt) {
    std::string name(prefix);
    for (int i = 0; i < kRandomLength; ++i)
      name += kNameSymbols[pick(device)];
    const auto path = parent / name;
    // mkdir fails on an existing name, so an existing folder is never reused; the 0700 mode is
    // further narrowed by the umask.
    if (::mkdir(path.c_str(), 0700) == 0)
      return path;
    last_errno = errno;
    if (last_errno != EEXIST)
      break;
  }
  return io_error(last_errno);
}

bool remove_tree(const std::filesystem::path &path) {
  std::error_code ec;
  std::filesystem::remove_all(path, ec);
  if (!ec)
    return true;
  // The first removal can fail in folders lacking owner write or search permission; those are
  // restored and removal is retried once.
  make_folders_writable(path);
  ec.clear();
  std::filesystem::remove_all(path, ec);
  return !ec;
}

} // namespace shell::updater
