#include "shell/components/window_state/atomic_file.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <utility>

namespace shell::window_state {
namespace {

Error system_error(std::string what, const std::filesystem::path &path, int error_number) {
  return make_error(std::move(what) + " " + path.string() + ": " + std::strerror(error_number));
}

// Closes a descriptor on scope exit unless released.
class Descriptor {
public:
  explicit Descriptor(int fd) : fd_(fd) {}
  Descriptor(const Descriptor &) = delete;
  Descriptor &operator=(const Descriptor &) = delete;
  ~Descriptor() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and reports the outcome.
  int close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_;
};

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

Result<void> write_and_flush(const std::filesystem::path &temporary, Descriptor &fd, std::string_view bytes) {
  if (auto written = write_all(fd.get(), bytes, temporary); !written)
    return written;
  if (::fsync(fd.get()) != 0)
    return system_error("cannot flush", temporary, errno);
  if (fd.close() != 0)
    return system_error("cannot close", temporary, errno);
  return {};
}

Result<void> flush_folder(const std::filesystem::path &folder) {
  Descriptor fd(::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!fd.valid())
    return system_error("cannot open", folder, errno);
  if (::fsync(fd.get()) != 0)
    return system_error("cannot flush", folder, errno);
  return {};
}

} // namespace

Result<std::string> read_whole_file(const std::filesystem::path &file) {
  Descriptor fd(::open(file.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid())
    return system_error("cannot open", file, errno);
  std::string content;
  char buffer[4096];
  for (;;) {
    ssize_t got = ::read(fd.get(), buffer, sizeof buffer);
    if (got < 0) {
      if (errno == EINTR)
        continue;
      return system_error("cannot read", file, errno);
    }
    if (got == 0)
      return content;
    content.append(buffer, static_cast<std::size_t>(got));
  }
}

Result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view bytes) {
  int raw_fd = -1;
  auto temporary = create_temporary(file, raw_fd);
  if (!temporary)
    return temporary.error();
  Descriptor fd(raw_fd);

  auto written = write_and_flush(*temporary, fd, bytes);
  if (written && ::rename(temporary->c_str(), file.c_str()) != 0) {
    written = system_error("cannot replace", file, errno);
  }
  if (!written) {
    ::unlink(temporary->c_str());
    return written;
  }
  auto folder = file.parent_path();
  return flush_folder(folder.empty() ? std::filesystem::path(".") : folder);
}

} // namespace shell::window_state
