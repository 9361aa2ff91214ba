#pragma once
// Well-known folders of the user.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>

namespace shell {

// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char *name)>;

// The process's own environment.
EnvironmentLookup process_environment();

// HOME when set and not empty, else the home folder of the current user in the user database.
std::optional<std::filesystem::path> home_folder(const EnvironmentLookup &environment);
std::optional<std::filesystem::path> home_folder();

// The user's Downloads folder: "Downloads" in the home folder.
std::optional<std::filesystem::path> downloads_folder();

// Where a download is proposed to go: the Downloads folder; without a home folder the current
// directory; when that cannot be read either, the bare file name. A taken name is numbered as
// first_free_download_name does.
std::filesystem::path proposed_download_destination(const std::string &suggested_name);

// folder/name, or when that is taken the first free folder/"stem (n)ending" for n = 1, 2, ...,
// where the stem ends at the name's first dot.
std::filesystem::path first_free_download_name(const std::filesystem::path &folder, const std::string &name);

} // namespace shell
