#pragma once
// Well-known folders of the user.

#include <filesystem>
#include <optional>
#include <string>

namespace shell {

// HOME when set and not empty, else the account's home folder from the user database.
std::optional<std::filesystem::path> home_folder();

// The user's Downloads folder: "Downloads" in the home folder.
std::optional<std::filesystem::path> downloads_folder();

// Where a download is proposed to go: the Downloads folder; without a home folder the current
// directory; when that cannot be read either, the bare file name.
std::filesystem::path proposed_download_destination(const std::string &suggested_name);

} // namespace shell
