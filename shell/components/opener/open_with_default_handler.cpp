#include <cerrno>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include "shell/opener.h"

extern char **environ;

namespace shell::opener {

Result<void> open_with_default_handler(const std::string &target, const std::string &program) {
  std::string prog = program;
  std::string arg = target;
  char *argv[] = {prog.data(), arg.data(), nullptr};
  pid_t pid = 0;
  int rc = posix_spawnp(&pid, prog.c_str(), nullptr, nullptr, argv, environ);
  if (rc != 0)
    return make_error(std::string(std::strerror(rc)) + " (os error " + std::to_string(rc) + ")");
  int status = 0;
  while (waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return make_error(std::strerror(errno));
  }
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    return make_error("`" + prog + "` failed to open `" + target + "`");
  return {};
}

} // namespace shell::opener
