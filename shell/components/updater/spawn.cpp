#include "shell/components/updater/spawn.h"

#include <cerrno>
#include <sys/wait.h>

#include "shell/components/updater/io_error.h"

namespace shell::updater {

Result<ExitOutcome> run_and_wait(const std::vector<std::string> &argv) {
  auto pid = shell::spawn_program(argv, true);
  if (!pid)
    return pid.error();
  int status = 0;
  while (::waitpid(*pid, &status, 0) < 0) {
    if (errno != EINTR)
      return io_error(errno);
  }
  ExitOutcome outcome;
  outcome.exited = WIFEXITED(status);
  outcome.status = outcome.exited ? WEXITSTATUS(status) : 0;
  return outcome;
}

} // namespace shell::updater
