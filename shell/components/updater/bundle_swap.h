#pragma once
// The unprivileged replacement of a bundle by a new one on the same file system.

#include <filesystem>
#include <functional>

#include "shell/result.h"

namespace shell::updater {

// `cause` of a replacement after which the previous bundle could not be put back, logged, with
// ". The previous version could not be put back; it is kept at <previous>" appended.
Error previous_kept_error(Error cause, const std::filesystem::path &previous);

// rename(2): 0, or -1 with errno set.
using RenameFunction = std::function<int(const char *from, const char *to)>;

// Renames `bundle` to `previous`, removes anything that still stands at `bundle`, then renames
// `incoming` to `bundle`. Failing to rename `bundle` aside gives the errno in `aside_error` and
// changes nothing. A later failure puts the previous bundle back; when that fails too, `previous_kept`
// is set and the error names `previous`. The bundle path is never left empty.
Result<void> swap_bundle(const std::filesystem::path &bundle, const std::filesystem::path &incoming,
                         const std::filesystem::path &previous, int &aside_error, bool &previous_kept,
                         const RenameFunction &rename);

} // namespace shell::updater
