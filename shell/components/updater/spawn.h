#pragma once
// Starting programs without a shell: argument vectors are passed as they are.

#include <string>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

// How a waited-for program ended.
struct ExitOutcome {
  bool exited = false; // false: ended by a signal
  int status = 0;      // exit status when `exited`
  bool succeeded() const { return exited && status == 0; }
};

// Starts argv[0] (looked up through PATH when it has no "/") with the process's environment.
// Returns its pid; fails with the system's I/O error when it cannot be started.
Result<int> spawn_program(const std::vector<std::string> &argv, bool search_path);

// Starts the program and waits for it to end.
Result<ExitOutcome> run_and_wait(const std::vector<std::string> &argv);

} // namespace shell::updater
