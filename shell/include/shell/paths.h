#pragma once
// Well-known folders of the user, and the names downloads get in them.

#include <cstddef>
#include <filesystem>
#include <functional>
#include <optional>
#include <set>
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

// What the web view adds to a download's name for the file it writes until the download ends.
inline constexpr std::string_view kPartialDownloadSuffix = ".wkdownload";

// The longest name in bytes a download gets: file systems take 255, and the web view first writes
// the file under its name followed by kPartialDownloadSuffix.
inline constexpr std::size_t kMaxDownloadNameBytes = 255 - kPartialDownloadSuffix.size();

// The suggested name made safe to join to a folder: its last path component; the fallback name
// when that is empty, "." or "..", or holds a NUL.
std::string safe_download_name(std::string_view suggested);

// before_mark + mark + after_mark, shortened to kMaxDownloadNameBytes on UTF-8 character boundaries.
// Of the name without the mark, what is cut, from the end of each part, in this order: the stem
// (before the first dot) down to one character, the middle (first dot up to the last dot), the
// extension (from the last dot), and only then the stem's first character. The mark stays whole.
std::string fitted_download_name(std::string_view before_mark, std::string_view mark,
                                 std::string_view after_mark);

// True when something, even a dangling symbolic link, has this name or the name of its partial
// file (links are not followed): the web view would write through or delete what is there.
bool download_name_taken(const std::filesystem::path &path);

// Tells whether a download may be given a name: true when it is taken.
using DownloadNameTaken = std::function<bool(const std::filesystem::path &)>;

// The names given to downloads that have not ended. The web view makes a download's files only
// some time after its name is chosen, so a name given counts as taken until its download ends.
class DownloadNamesInFlight {
public:
  // True when download_name_taken, or when a download in flight writes this path or its partial
  // file.
  bool taken(const std::filesystem::path &path) const;
  // path is given to a download until give_back(path).
  void give(const std::filesystem::path &path);
  void give_back(const std::filesystem::path &path);

private:
  bool given(const std::string &path) const;

  std::multiset<std::string> given_;
};

// True when path is a file name that safe_download_name keeps, fitted, directly inside folder.
bool is_download_destination(const std::filesystem::path &folder, const std::filesystem::path &path);

// Removes what an unfinished download left at path: a regular file only, never a link or folder.
void remove_unfinished_download(const std::filesystem::path &path);

// Where a download is proposed to go: the Downloads folder; without a home folder the current
// directory; when that cannot be read either, the bare file name. The name is made safe and
// numbered as first_free_download_name does.
std::filesystem::path proposed_download_destination(const std::string &suggested_name,
                                                    const DownloadNameTaken &taken = download_name_taken);

// folder/name, or when that is taken the first free folder/"stem (n)ending" for n = 1, 2, ...,
// where the stem ends at the name's first dot. The name is made safe first, and every candidate
// is fitted to kMaxDownloadNameBytes.
std::filesystem::path first_free_download_name(const std::filesystem::path &folder, const std::string &name,
                                               const DownloadNameTaken &taken = download_name_taken);

} // namespace shell
