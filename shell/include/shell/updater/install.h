#pragma once
// Installing a verified update archive in place of the installed application bundle.

#include <cstdint>
#include <filesystem>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell::updater {

struct InstallOptions {
  // Where the backup and extraction folders are made; empty: the system's temporary folder.
  std::filesystem::path temp_dir;
  // The program that runs the replacement with administrator rights, looked up through PATH.
  std::string privileged_program = "pkexec";
};

// Replaces `bundle` by the bundle folder in `archive` (gzip-compressed tar, already verified).
// Refuses, before anything is written, a `bundle` whose Contents/Info.plist does not name
// `expected_identifier`. When moving the installed bundle aside is not permitted, the replacement runs
// through `options.privileged_program`. When the new bundle cannot be moved in, the previous one is put
// back. Errors carry the system's I/O error text, the archive reader's description or
// "Failed to move the new app into place".
Result<void> install(std::span<const std::uint8_t> archive, const std::filesystem::path &bundle,
                     std::string_view expected_identifier, const InstallOptions &options = {});

} // namespace shell::updater
