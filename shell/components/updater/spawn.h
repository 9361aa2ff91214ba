#pragma once
// Starting programs without a shell: argument vectors are passed as they are.

#include <string>
#include <vector>

#include "shell/result.h"
#include "shell/spawn.h"

namespace shell::updater {

// How a waited-for program ended.
struct ExitOutcome {
  bool exited = false; // false: ended by a signal
  int status = 0;      // exit status when `exited`
  bool succeeded() const { return exited && status == 0; }
};

using shell::spawn_program;

// Starts the program and waits for it to end.
Result<ExitOutcome> run_and_wait(const std::vector<std::string> &argv);

// The same, with the program's standard output appended to `output`.
Result<ExitOutcome> run_and_capture(const std::vector<std::string> &argv, std::string &output);

} // namespace shell::updater
