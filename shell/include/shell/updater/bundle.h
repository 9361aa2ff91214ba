#pragma once
// Application bundles laid out as <name>.app/Contents/{MacOS,Info.plist,Resources}.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell::updater {

// The string value of `key` in the property list file `plist_file` (XML or binary), if any.
std::optional<std::string> read_plist_string(const std::filesystem::path &plist_file, std::string_view key);

// Succeeds when `bundle`/Contents/Info.plist names `identifier` as its CFBundleIdentifier.
Result<void> check_bundle_identifier(const std::filesystem::path &bundle, std::string_view identifier);

} // namespace shell::updater
