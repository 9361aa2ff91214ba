#include "shell/spawn.h"

#include <cerrno>
#include <csignal>

#include <spawn.h>
#include <unistd.h>

#include "shell/os_error.h"

extern char **environ;

namespace shell {
namespace {

// Keeps the first non-zero result of a set-up call.
void keep_first_error(int &error, int result) {
  if (error == 0)
    error = result;
}

// A signal mask and dispositions as a freshly started process has them.
class SpawnAttributes {
public:
  SpawnAttributes() {
    error_ = posix_spawnattr_init(&attr_);
    if (error_ != 0)
      return;
    initialized_ = true;
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    keep_first_error(error_, posix_spawnattr_setsigmask(&attr_, &none));
    keep_first_error(error_, posix_spawnattr_setsigdefault(&attr_, &all));
    keep_first_error(error_,
                     posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF));
  }
  ~SpawnAttributes() {
    if (initialized_)
      posix_spawnattr_destroy(&attr_);
  }
  SpawnAttributes(const SpawnAttributes &) = delete;
  SpawnAttributes &operator=(const SpawnAttributes &) = delete;
  const posix_spawnattr_t *get() const { return &attr_; }
  // 0, or the error of the first set-up call that failed.
  int error() const { return error_; }

private:
  posix_spawnattr_t attr_;
  bool initialized_ = false;
  int error_ = 0;
};

// Leaves the new program only standard input, output and error: descriptors that libraries opened
// without close-on-exec would otherwise leak into it.
class SpawnFileActions {
public:
  explicit SpawnFileActions(int standard_output) {
    error_ = posix_spawn_file_actions_init(&actions_);
    if (error_ != 0)
      return;
    initialized_ = true;
    if (standard_output >= 0)
      keep_first_error(error_, posix_spawn_file_actions_adddup2(&actions_, standard_output, STDOUT_FILENO));
    keep_first_error(error_, posix_spawn_file_actions_addclosefrom_np(&actions_, 3));
  }
  ~SpawnFileActions() {
    if (initialized_)
      posix_spawn_file_actions_destroy(&actions_);
  }
  SpawnFileActions(const SpawnFileActions &) = delete;
  SpawnFileActions &operator=(const SpawnFileActions &) = delete;
  const posix_spawn_file_actions_t *get() const { return &actions_; }
  // 0, or the error of the first set-up call that failed.
  int error() const { return error_; }

private:
  posix_spawn_file_actions_t actions_;
  bool initialized_ = false;
  int error_ = 0;
};

} // namespace

Result<int> spawn_program(const std::vector<std::string> &argv, bool search_path, int standard_output) {
  if (argv.empty())
    return make_error(os_error_text(EINVAL));
  std::vector<char *> args;
  args.reserve(argv.size() + 1);
  for (const auto &a : argv)
    args.push_back(const_cast<char *>(a.c_str()));
  args.push_back(nullptr);

  SpawnAttributes attributes;
  SpawnFileActions actions(standard_output);
  // A program started without these would inherit blocked signals or stray descriptors.
  for (int error : {attributes.error(), actions.error()})
    if (error != 0)
      return make_error(os_error_text(error));
  pid_t pid = 0;
  const int rc = search_path
                     ? posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ)
                     : posix_spawn(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
  if (rc != 0)
    return make_error(os_error_text(rc));
  return static_cast<int>(pid);
}

} // namespace shell
