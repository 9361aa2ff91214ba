#pragma once
// A file descriptor closed when its owner goes.

#include <utility>

#include <unistd.h>

namespace shell {

class UniqueFd {
public:
  explicit UniqueFd(int fd = -1) : fd_(fd) {}
  UniqueFd(const UniqueFd &) = delete;
  UniqueFd &operator=(const UniqueFd &) = delete;
  ~UniqueFd() {
    if (fd_ >= 0)
      ::close(fd_);
  }
  int get() const { return fd_; }
  bool valid() const { return fd_ >= 0; }
  // Closes now and returns what close() returned.
  int close() { return ::close(std::exchange(fd_, -1)); }

private:
  int fd_;
};

} // namespace shell
