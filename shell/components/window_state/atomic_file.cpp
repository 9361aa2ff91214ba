#include "shell/components/window_state/atomic_file.h"

#include "shell/unique_fd.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <optional>
#include <random>
#include <string>
#include <utility>
#include <vector>

namespace shell::window_state {
namespace {

Error system_error(std::string what, const std::filesystem::path &path, int error_number) {
  return make_error(std::move(what) + " " + path.string() + ": " + std::strerror(error_number));
}

Result<void> write_all(int fd, std::string_view bytes, const std::filesystem::path &path) {
  while (!bytes.empty()) {
    ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR)
        continue;
      return system_error("cannot write", path, errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return {};
}

std::filesystem::path temporary_name_for(const std::filesystem::path &file, std::random_device &random) {
  char suffix[16];
  std::snprintf(suffix, sizeof suffix, ".%08x.tmp", static_cast<unsigned>(random()));
  return file.parent_path() / (file.filename().string() + suffix);
}

// Whether `name` is one of our temporary names for `file`: "<file name>.<8 hex digits>.tmp".
bool is_temporary_name_for(const std::filesystem::path &file, std::string_view name) {
  const std::string prefix = file.filename().string() + ".";
  constexpr std::string_view suffix = ".tmp";
  constexpr std::size_t digits = 8;
  if (name.size() != prefix.size() + digits + suffix.size() || !name.starts_with(prefix) ||
      !name.ends_with(suffix))
    return false;
  for (char c : name.substr(prefix.size(), digits)) {
    if (!std::isxdigit(static_cast<unsigned char>(c)))
      return false;
  }
  return true;
}

std::filesystem::path folder_of(const std::filesystem::path &file) {
  auto folder = file.parent_path();
  return folder.empty() ? std::filesystem::path(".") : folder;
}

// Removes temporary files of ours that a killed write left next to `file`.
void remove_stale_temporaries(const std::filesystem::path &file) {
  std::error_code error;
  for (std::filesystem::directory_iterator it(folder_of(file), error), end; !error && it != end;
       it.increment(error)) {
    std::error_code ignored;
    if (is_temporary_name_for(file, it->path().filename().string()) && it->is_regular_file(ignored) &&
        !it->is_symlink(ignored))
      std::filesystem::remove(it->path(), ignored);
  }
}

// Follows symbolic links at `file` to the path that is really written; a missing end is fine. As
// many links are followed as the system follows when the file is opened for reading.
Result<std::filesystem::path> resolve_links(std::filesystem::path file) {
  for (int followed = 0;; ++followed) {
    struct stat status {};
    if (::lstat(file.c_str(), &status) != 0 || !S_ISLNK(status.st_mode))
      return file;
    if (followed == max_followed_links)
      return system_error("cannot follow", file, ELOOP);
    std::error_code error;
    auto target = std::filesystem::read_symlink(file, error);
    if (error)
      return make_error("cannot read the link " + file.string() + ": " + error.message());
    file = target.is_absolute() ? target : file.parent_path() / target;
  }
}

// The path that is replaced: where the links at `file` end when that is a regular file or
// missing, else `file` itself, so that a link to a device or a FIFO is replaced, not what it leads to.
Result<std::filesystem::path> path_to_replace(const std::filesystem::path &file) {
  auto end = resolve_links(file);
  if (!end)
    return end;
  struct stat status {};
  if (::stat(end->c_str(), &status) == 0 && !S_ISREG(status.st_mode))
    return file;
  return end;
}

// The permission bits of `file` when it is a regular file.
std::optional<mode_t> mode_of(const std::filesystem::path &file) {
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return std::nullopt;
  return status.st_mode & 07777;
}

bool in_group(gid_t group) {
  if (group == ::getegid())
    return true;
  const int count = ::getgroups(0, nullptr);
  if (count <= 0)
    return false;
  std::vector<gid_t> groups(static_cast<std::size_t>(count));
  const int got = ::getgroups(count, groups.data());
  return got > 0 && std::find(groups.begin(), groups.begin() + got, group) != groups.begin() + got;
}

// Creates a new, empty temporary file next to `file`.
Result<std::filesystem::path> create_temporary(const std::filesystem::path &file, int &fd_out) {
  std::random_device random;
  for (int attempt = 0; attempt < 16; ++attempt) {
    auto candidate = temporary_name_for(file, random);
    int fd = ::open(candidate.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) {
      fd_out = fd;
      return candidate;
    }
    if (errno != EEXIST)
      return system_error("cannot create", candidate, errno);
  }
  return make_error("cannot create a temporary file next to " + file.string());
}

Result<void> write_and_flush(const std::filesystem::path &temporary, UniqueFd &fd, std::string_view bytes) {
  if (auto written = write_all(fd.get(), bytes, temporary); !written)
    return written;
  if (::fsync(fd.get()) != 0)
    return system_error("cannot flush", temporary, errno);
  if (fd.close() != 0)
    return system_error("cannot close", temporary, errno);
  return {};
}

Result<void> flush_folder(const std::filesystem::path &folder) {
  UniqueFd fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return system_error("cannot open", folder, errno);
  if (::fsync(fd.get()) != 0)
    return system_error("cannot flush", folder, errno);
  return {};
}

} // namespace

Result<std::string> read_regular_file(const std::filesystem::path &file, std::size_t max_bytes) {
  // Checked before opening, so that opening has no side effect on a device or a FIFO.
  struct stat status {};
  if (::stat(file.c_str(), &status) != 0)
    return system_error("cannot open", file, errno);
  if (!S_ISREG(status.st_mode))
    return make_error(file.string() + " is not a regular file");
  // Non-blocking and checked again, in case something else has been put there since.
  UniqueFd fd(::open(file.c_str(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC));
  if (!fd.valid())
    return system_error("cannot open", file, errno);
  if (::fstat(fd.get(), &status) != 0)
    return system_error("cannot read", file, errno);
  if (!S_ISREG(status.st_mode))
    return make_error(file.string() + " is not a regular file");

  std::string content;
  char buffer[65536];
  for (;;) {
    // One byte beyond the limit tells a file that is too large.
    const std::size_t wanted = std::min(sizeof buffer, max_bytes + 1 - content.size());
    ssize_t got = ::read(fd.get(), buffer, wanted);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return system_error("cannot read", file, errno);
    }
    if (got == 0)
      return content;
    content.append(buffer, static_cast<std::size_t>(got));
    if (content.size() > max_bytes)
      return make_error(file.string() + " is larger than " + std::to_string(max_bytes) + " bytes");
  }
}

bool denies_writing(const std::filesystem::path &file) {
  auto target = path_to_replace(file);
  struct stat status {};
  if (!target || ::stat(target->c_str(), &status) != 0 || !S_ISREG(status.st_mode))
    return false;
  // The permission bits count for every user, the superuser too; the system's own check adds
  // access control lists and read-only mounts.
  const mode_t write_bit = status.st_uid == ::geteuid() ? S_IWUSR
                           : in_group(status.st_gid)    ? S_IWGRP
                                                        : S_IWOTH;
  return (status.st_mode & write_bit) == 0 || ::faccessat(AT_FDCWD, target->c_str(), W_OK, AT_EACCESS) != 0;
}

Result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view bytes) {
  auto target = path_to_replace(file);
  if (!target)
    return target.error();
  remove_stale_temporaries(*target);
  const auto kept_mode = mode_of(*target);

  int raw_fd = -1;
  auto temporary = create_temporary(*target, raw_fd);
  if (!temporary)
    return temporary.error();
  UniqueFd fd(raw_fd);

  Result<void> written;
  if (kept_mode && ::fchmod(fd.get(), *kept_mode) != 0)
    written = system_error("cannot set the mode of", *temporary, errno);
  if (written)
    written = write_and_flush(*temporary, fd, bytes);
  if (written && ::rename(temporary->c_str(), target->c_str()) != 0)
    written = system_error("cannot replace", *target, errno);
  if (!written) {
    ::unlink(temporary->c_str());
    return written;
  }
  return flush_folder(folder_of(*target));
}

} // namespace shell::window_state
