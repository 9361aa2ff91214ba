/*
 * Finds the program to restart after an update and starts it without a shell.
 */
#include "shell/updater/relaunch.h"

#include "shell/components/updater/spawn.h"
#include "shell/updater/bundle.h"

namespace shell::updater {

// For …/Contents/MacOS/<exe> the result is the CFBundleExecutable named in Info.plist, found in
// the same MacOS folder; in every other case it is the running executable.
std::filesystem::path relaunch_target(const std::filesystem::path &running_executable) {
  const auto macos = running_executable.parent_path();
  const auto contents = macos.parent_path();
  if (macos.filename() != "MacOS" || contents.filename() != "Contents")
    return running_executable;
  const auto name = read_plist_string(contents / "Info.plist", "CFBundleExecutable");
  // A value that would lead out of the MacOS folder is not followed.
  if (!name || !is_program_name(*name))
    return running_executable;
  return macos / *name;
}

Result<void> start_detached(const std::filesystem::path &program, const std::vector<std::string> &arguments) {
  std::vector<std::string> argv;
  argv.reserve(arguments.size() + 1);
  // The program path also serves as argv[0].
  argv.push_back(program.string());
  argv.insert(argv.end(), arguments.begin(), arguments.end());
  auto pid = spawn_program(argv, false);
  if (!pid)
    return pid.error();
  return {};
}

} // namespace shell::updater
