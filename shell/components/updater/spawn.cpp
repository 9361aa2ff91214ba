/*
 * Runs child programs and waits for them, optionally collecting their standard output through a
 * pipe.
 */
#include "shell/components/updater/spawn.h"

#include <cerrno>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/components/updater/io_error.h"
#include "shell/unique_fd.h"

namespace shell::updater {
namespace {

Result<ExitOutcome> wait_for(int pid) {
  int status = 0;
  // waitpid is retried when a signal interrupts it; any other failure is returned as an I/O error.
  while (::waitpid(pid, &status, 0) < 0) {
    if (errno != EINTR)
      return io_error(errno);
  }
  ExitOutcome outcome;
  outcome.exited = WIFEXITED(status);
  // Status is 0 for a program ended by a signal, so callers must check `exited` before trusting
  // it.
  outcome.status = outcome.exited ? WEXITSTATUS(status) : 0;
  return outcome;
}

} // namespace

Result<ExitOutcome> run_and_wait(const std::vector<std::string> &argv) {
  auto pid = shell::spawn_program(argv, true);
  if (!pid)
    return pid.error();
  return wait_for(*pid);
}

Result<ExitOutcome> run_and_capture(const std::vector<std::string> &argv, std::string &output) {
  int ends[2];
  // O_CLOEXEC keeps both ends out of other children; the write end is handed to spawn_program for
  // the child's output.
  if (::pipe2(ends, O_CLOEXEC) != 0)
    return io_error(errno);
  UniqueFd read_end(ends[0]), write_end(ends[1]);
  auto pid = shell::spawn_program(argv, true, write_end.get());
  if (!pid)
    return pid.error();
  // The parent must drop its write end, or read below would never see end of file after the child
  // exits.
  write_end.close();
  char buffer[4096];
  // Reading stops at end of file or at any error other than EINTR; a read error is not reported,
  // only the exit outcome.
  for (;;) {
    const ssize_t n = ::read(read_end.get(), buffer, sizeof buffer);
    if (n > 0)
      output.append(buffer, static_cast<std::size_t>(n));
    else if (n == 0 || errno != EINTR)
      break;
  }
  read_end.close();
  return wait_for(*pid);
}

} // namespace shell::updater
