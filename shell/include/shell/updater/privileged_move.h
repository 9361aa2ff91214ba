#pragma once
// Replacing a bundle in a folder the user may not write to, through pkexec (polkit).

#include <filesystem>
#include <string>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

// The command that replaces `bundle` by `new_bundle` with administrator rights:
//   <program> /bin/sh -c <fixed script> sh <bundle> <new_bundle>
// The paths are separate arguments, never part of the script text. Run as root, the script copies
// `new_bundle` (which may lie on another file system) to a root-owned sibling of `bundle`, gives the
// copy the owner and group of `bundle` and removes write bits for group and others, so that what is
// installed cannot be changed by the user who staged it; then it renames the old bundle to a fresh
// sibling name, renames the copy in, removes the old one and renews the new one's time with touch.
// When the rename in fails it puts the old bundle back and exits with a failure status; when that
// fails too, it leaves the old bundle in its sibling folder and prints that folder's path.
std::vector<std::string> privileged_replace_command(const std::string &program,
                                                    const std::filesystem::path &bundle,
                                                    const std::filesystem::path &new_bundle);

// Runs that command (the program looked up through PATH) and waits for it. Any failure, a refused or
// cancelled authentication included, gives "Failed to move the new app into place"; when the old
// bundle could not be put back, followed by ". The previous version could not be put back; it is
// kept at <path>".
Result<void> privileged_replace(const std::string &program, const std::filesystem::path &bundle,
                                const std::filesystem::path &new_bundle);

} // namespace shell::updater
