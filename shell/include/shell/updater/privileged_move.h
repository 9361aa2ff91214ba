#pragma once
// Replacing a bundle in a folder the user may not write to, through pkexec (polkit).

#include <filesystem>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

// The command that replaces `bundle` by `new_bundle` with administrator rights:
//   <program> /bin/sh -c <fixed script> sh <bundle> <new_bundle>
// The paths are separate arguments, never part of the script text. The script renames the old bundle
// to a fresh sibling name, moves the new bundle in and then removes the old one; when the move-in
// fails it puts the old bundle back and exits with a failure status.
std::vector<std::string> privileged_replace_command(const std::string &program,
                                                    const std::filesystem::path &bundle,
                                                    const std::filesystem::path &new_bundle);

// Runs that command (the program looked up through PATH) and waits for it. Any failure, a refused or
// cancelled authentication included, gives "Failed to move the new app into place".
Result<void> privileged_replace(const std::string &program, const std::filesystem::path &bundle,
                                const std::filesystem::path &new_bundle);

} // namespace shell::updater
