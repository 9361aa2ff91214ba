#include "shell/spawn.h"

#include <cerrno>
#include <csignal>

#include <spawn.h>
#include <unistd.h>

#include "shell/os_error.h"

extern char **environ;

namespace shell {
namespace {

// A signal mask and dispositions as a freshly started process has them.
class SpawnAttributes {
public:
  SpawnAttributes() {
    posix_spawnattr_init(&attr_);
    sigset_t none, all;
    sigemptyset(&none);
    sigfillset(&all);
    posix_spawnattr_setsigmask(&attr_, &none);
    posix_spawnattr_setsigdefault(&attr_, &all);
    posix_spawnattr_setflags(&attr_, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  }
  ~SpawnAttributes() { posix_spawnattr_destroy(&attr_); }
  SpawnAttributes(const SpawnAttributes &) = delete;
  SpawnAttributes &operator=(const SpawnAttributes &) = delete;
  const posix_spawnattr_t *get() const { return &attr_; }

private:
  posix_spawnattr_t attr_;
};

// Leaves the new program only standard input, output and error: descriptors that libraries opened
// without close-on-exec would otherwise leak into it.
class SpawnFileActions {
public:
  explicit SpawnFileActions(int standard_output) {
    posix_spawn_file_actions_init(&actions_);
    if (standard_output >= 0)
      posix_spawn_file_actions_adddup2(&actions_, standard_output, STDOUT_FILENO);
    posix_spawn_file_actions_addclosefrom_np(&actions_, 3);
  }
  ~SpawnFileActions() { posix_spawn_file_actions_destroy(&actions_); }
  SpawnFileActions(const SpawnFileActions &) = delete;
  SpawnFileActions &operator=(const SpawnFileActions &) = delete;
  const posix_spawn_file_actions_t *get() const { return &actions_; }

private:
  posix_spawn_file_actions_t actions_;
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
  pid_t pid = 0;
  const int rc = search_path
                     ? posix_spawnp(&pid, args[0], actions.get(), attributes.get(), args.data(), environ)
                     : posix_spawn(&pid, args[0], actions.get(), attributes.get(), args.data(), environ);
  if (rc != 0)
    return make_error(os_error_text(rc));
  return static_cast<int>(pid);
}

} // namespace shell
