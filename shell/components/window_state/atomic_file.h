#pragma once
// Whole-file reads and crash-safe whole-file replacement.

#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell::window_state {

Result<std::string> read_whole_file(const std::filesystem::path &file);

// Writes `bytes` to a new temporary file next to `file` (mode 0666 less the umask), flushes it to
// disk, renames it over `file` and flushes the folder. On failure the temporary file is removed and
// `file` is left as it was.
Result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view bytes);

} // namespace shell::window_state
