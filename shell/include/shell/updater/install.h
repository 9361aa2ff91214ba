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
  // The backup and extraction folders are made beside the bundle, so that renames stay on its file
  // system; when its folder refuses them, here instead (empty: the system's temporary folder).
  std::filesystem::path temp_dir;
  // The program that runs the replacement with administrator rights, looked up through PATH.
  std::string privileged_program = "pkexec";
};

// Replaces `bundle` by the bundle folder in `archive` (gzip-compressed tar, already verified).
// Refuses, before anything is written, a `bundle` whose Contents/Info.plist does not name
// `expected_identifier`, and before the bundle is touched, a new bundle that names another
// CFBundleIdentifier or whose CFBundleExecutable leads out of Contents/MacOS. An archive without an
// entry for the bundle folder gives the new folder the previous one's permission bits. Any failure
// of the extraction (a full disk included) fails the installation with the bundle untouched and the
// working folders removed. When moving the installed bundle aside is not permitted (or the working
// folders had to go to another file system), the replacement runs through
// `options.privileged_program`. When the new bundle cannot be moved in, the previous one is put back;
// when even that fails, the error names where the previous bundle is kept. Errors carry the system's
// I/O error text, the archive reader's description or "Failed to move the new app into place".
Result<void> install(std::span<const std::uint8_t> archive, const std::filesystem::path &bundle,
                     std::string_view expected_identifier, const InstallOptions &options = {});

} // namespace shell::updater
