#pragma once
// Starting programs without a shell: argument vectors are passed as they are.

#include <string>
#include <vector>

#include "shell/result.h"

namespace shell {

// Starts argv[0] (looked up through PATH when `search_path`) with the process's environment, as a
// freshly started process: only the standard descriptors, no blocked signals (the caller's thread
// may block them all) and default signal dispositions; its standard output is `standard_output`
// when that is a descriptor. Returns its pid; nobody waits for it here.
Result<int> spawn_program(const std::vector<std::string> &argv, bool search_path, int standard_output = -1);

} // namespace shell
