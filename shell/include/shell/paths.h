#pragma once
// Well-known folders of the user, and the names downloads get in them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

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

// The name a download is saved under when the suggested one is unusable.
inline constexpr const char *kFallbackDownloadName = "indirme";

// The longest name in bytes a download gets: file systems take 255, and the web view first writes
// the file under its name followed by ".wkdownload".
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - std::string_view(".wkdownload").size();

// The suggested name made safe to join to a folder: its last path component; the fallback name
// when that is empty, "." or "..", or holds a NUL.
std::string safe_download_name(std::string_view suggested);

// before_mark + mark + after_mark, shortened to kMaxDownloadNameBytes on UTF-8 character boundaries.
// Of the name without the mark, what is cut, from the end of each part, in this order: the stem
// (before the first dot) down to one character, the middle (first dot up to the last dot), the
// rest of the stem, and only then the extension (from the last dot). The mark stays whole.
std::string fitted_download_name(std::string_view before_mark, std::string_view mark,
                                 std::string_view after_mark);

// True when something, even a dangling symbolic link, has this name.
bool download_name_taken(const std::filesystem::path &path);

// True when path is a file name that safe_download_name keeps, fitted, directly inside folder.
bool is_download_destination(const std::filesystem::path &folder, const std::filesystem::path &path);

// Removes what an unfinished download left at path: a regular file only, never a link or folder.
void remove_unfinished_download(const std::filesystem::path &path);

// Where a download is proposed to go: the Downloads folder; without a home folder the current
// directory; when that cannot be read either, the bare file name. The name is made safe and
// numbered as first_free_download_name does.
std::filesystem::path proposed_download_destination(const std::string &suggested_name);

// folder/name, or when that is taken the first free folder/"stem (n)ending" for n = 1, 2, ...,
// where the stem ends at the name's first dot. The name is made safe first, and every candidate
// is fitted to kMaxDownloadNameBytes.
std::filesystem::path first_free_download_name(const std::filesystem::path &folder, const std::string &name);

} // namespace shell
