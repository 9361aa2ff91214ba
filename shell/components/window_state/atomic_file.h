#pragma once
// Whole-file reads and crash-safe whole-file replacement.

#include <cstddef>
#include <filesystem>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell::window_state {

// Reads `file`, following links, when it is a regular file of at most `max_bytes`; never blocks on
// a FIFO or reads a device.
Result<std::string> read_regular_file(const std::filesystem::path &file, std::size_t max_bytes);

// As many symbolic links in a row as the system follows when it opens a file.
constexpr int max_followed_links = 40;

// Whether `file` (links followed) is a regular file that this process's user may not write by its
// permission bits, or by the system's own check.
bool denies_writing(const std::filesystem::path &file);

// Writes `bytes` to a new temporary file next to `file`, flushes it to disk, renames it over `file`
// and flushes the folder. When `file` is a symbolic link to a regular file (or to none yet), that
// file is replaced and the link stays. The mode of a present file is kept; a new one gets 0666 less the
// umask. Temporary files that an earlier, killed write left there are removed first. On failure the temporary
// file is removed and `file` is left as it was.
Result<void> replace_file_atomically(const std::filesystem::path &file, std::string_view bytes);

} // namespace shell::window_state
