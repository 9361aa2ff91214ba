#pragma once
// Extraction of a gzip-compressed tar archive of one bundle folder.

#include <cstdint>
#include <filesystem>
#include <span>

#include "shell/result.h"

namespace shell::updater {

// Extracts `archive` into the existing folder `destination`, dropping the first component of every
// entry path (the bundle folder's own name). Permission bits and modification times are restored;
// owners and extended attributes are not. Entries with an absolute path, a ".." component, or a path
// that leads through a symbolic link are refused. Errors carry the archive reader's description.
Result<void> extract_bundle_archive(std::span<const std::uint8_t> archive,
                                    const std::filesystem::path &destination);

} // namespace shell::updater
