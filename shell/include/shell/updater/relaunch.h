#pragma once
// Starting the application again after an update.

#include <filesystem>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

// The program to start in place of `running_executable`: when it lies in ".../Contents/MacOS/", the
// program in that folder named by CFBundleExecutable in ".../Contents/Info.plist" (the new bundle may
// name another executable); otherwise, or when that value cannot be read or is not a plain program
// name (empty, holding "/", "." or ".."), `running_executable` itself.
std::filesystem::path relaunch_target(const std::filesystem::path &running_executable);

// Starts `program` without waiting for it. Its argument 0 is `program`; `arguments` follow it, so a
// caller that passes on its own command line leaves out its own argument 0. The environment is
// inherited. Fails with the system's I/O error when the program cannot be started.
Result<void> start_detached(const std::filesystem::path &program, const std::vector<std::string> &arguments);

} // namespace shell::updater
