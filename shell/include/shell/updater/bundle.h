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

// Succeeds when `bundle`/Contents/Info.plist names `identifier` as its CFBundleIdentifier; otherwise
// "Refusing to replace <bundle>: it is not an application bundle with the identifier <identifier>".
Result<void> check_bundle_identifier(const std::filesystem::path &bundle, std::string_view identifier);

// Succeeds when the new `bundle` names `identifier` (the installed application's) as its
// CFBundleIdentifier; otherwise "Refusing the update: its CFBundleIdentifier \"<value>\" is not
// <identifier>" ("(none)" in place of a missing or unreadable value).
Result<void> check_new_bundle_identifier(const std::filesystem::path &bundle, std::string_view identifier);

// Whether a CFBundleExecutable value names a program inside Contents/MacOS: not empty, no "/", and
// neither "." nor "..".
bool is_program_name(std::string_view name);

// Refuses a bundle whose CFBundleExecutable is not a program name (one without that key passes):
// "Refusing the update: its CFBundleExecutable \"<value>\" does not name a program in Contents/MacOS".
Result<void> check_bundle_executable(const std::filesystem::path &bundle);

} // namespace shell::updater
