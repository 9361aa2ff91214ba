#pragma once
// Extraction of a gzip-compressed tar archive of one bundle folder.

#include <cstdint>
#include <filesystem>
#include <span>

#include <sys/types.h>

#include "shell/result.h"

namespace shell::updater {

// Extracts `archive` into the existing folder `destination`, dropping the first component of every
// entry path (the bundle folder's own name). Permission bits and modification times are restored;
// owners, extended attributes and the setuid and setgid bits are not. Entries with an empty or
// absolute path, a ".." component, or a path that leads through a symbolic link are refused, and so
// are device nodes, FIFOs and sockets, and a top-level entry that is not a folder. Errors carry the
// archive reader's description, the system's error text when writing failed (a full disk included;
// the destination is then incomplete) or the reason for the refusal. When the archive records no
// entry for the bundle folder itself, `destination` gets the permission bits `bundle_folder_mode`.
Result<void> extract_bundle_archive(std::span<const std::uint8_t> archive,
                                    const std::filesystem::path &destination,
                                    mode_t bundle_folder_mode = 0755);

} // namespace shell::updater
