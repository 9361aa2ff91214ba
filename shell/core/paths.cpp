/*
 * Works out where downloads go and what they are called. The home folder comes from HOME or the
 * user database, and Downloads under it is made on demand. A suggested name keeps only its last
 * path part. It is then numbered and trimmed to kMaxDownloadNameBytes until the DownloadNameTaken
 * check passes, and DownloadNamesInFlight lets that check see names held by running downloads.
 */
#include "shell/paths.h"

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0) == 0x80;
}

std::optional<std::filesystem::path> home_from_user_database() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd *found = nullptr;
    int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
    // A non-positive size suggestion starts the buffer at 1024 bytes. On ERANGE the buffer doubles
    // and the lookup retries until 1 MiB, after which the error ends the lookup.
    if (error == ERANGE && buffer.size() < (std::size_t{1} << 20)) {
      buffer.resize(buffer.size() * 2);
      continue;
    }
    if (error != 0 || found == nullptr || found->pw_dir == nullptr || *found->pw_dir == '\0')
      return std::nullopt;
    return std::filesystem::path(found->pw_dir);
  }
}

} // namespace

EnvironmentLookup process_environment() {
  return [](const char *name) -> std::optional<std::string> {
    const char *value = std::getenv(name);
    if (value == nullptr)
      return std::nullopt;
    return std::string(value);
  };
}

std::optional<std::filesystem::path> home_folder(const EnvironmentLookup &environment) {
  if (auto home = environment("HOME"); home && !home->empty())
    return std::filesystem::path(*home);
  return home_from_user_database();
}

std::optional<std::filesystem::path> home_folder() {
  return home_folder(process_environment());
}

std::optional<std::filesystem::path> downloads_folder() {
  auto home = home_folder();
  if (!home)
    return std::nullopt;
  return *home / "Downloads";
}

std::string safe_download_name(std::string_view suggested) {
  const auto slash = suggested.rfind('/');
  // Keeps the text after the last slash: "a/b/c.txt" gives "c.txt", while "dir/" leaves an empty
  // name and so gives the fallback.
  std::string_view name = slash == std::string_view::npos ? suggested : suggested.substr(slash + 1);
  if (name.empty() || name == "." || name == ".." || name.find('\0') != std::string_view::npos)
    return kFallbackDownloadName;
  return std::string(name);
}

std::string fitted_download_name(std::string_view before_mark, std::string_view mark,
                                 std::string_view after_mark) {
  // Fits before_mark + mark + after_mark into kMaxDownloadNameBytes without ever cutting the mark;
  // mark_at follows the mark as bytes are removed around it.
  std::string name = std::string(before_mark) + std::string(after_mark);
  std::size_t mark_at = before_mark.size();
  // Parts of the name: stem (before the first dot), middle (from the first dot to the last one),
  // extension (from the last dot); bound[k] is where part k starts.
  const std::size_t last_dot = std::min(name.rfind('.'), name.size());
  // For "a.tar.gz", bound is {0, 1, 5, 8}: stem "a", middle ".tar", extension ".gz". With no dot,
  // middle and extension are both empty.
  std::size_t bound[4] = {0, std::min(name.find('.'), name.size()), last_dot, name.size()};
  auto excess = [&] {
    const std::size_t size = name.size() + mark.size();
    return size > kMaxDownloadNameBytes ? size - kMaxDownloadNameBytes : 0;
  };
  // Cuts part k from its end, keeping at least `keep` bytes and whole UTF-8 sequences.
  auto shorten = [&](int k, std::size_t keep) {
    const std::size_t over = excess(), begin = bound[k], end = bound[k + 1];
    if (over == 0 || end - begin <= keep)
      return;
    // Takes only the excess when the part is longer than it, otherwise the whole part, but never
    // below begin + keep. It then backs up so no UTF-8 sequence is split.
    std::size_t cut = std::max(begin + keep, end - begin > over ? end - over : begin);
    while (cut > begin && is_continuation_byte(name[cut]))
      --cut;
    const std::size_t removed = end - cut;
    name.erase(cut, removed);
    for (int later = k + 1; later < 4; ++later)
      bound[later] -= removed;
    // A mark after the removed bytes shifts left by their count; a mark inside them is pulled back
    // to the cut.
    mark_at = mark_at >= end ? mark_at - removed : std::min(mark_at, cut);
  };
  // Keeps the stem's whole first character, its lead byte plus any continuation bytes, in the
  // first pass; a name starting with a dot keeps nothing.
  std::size_t first_character = std::min<std::size_t>(1, bound[1]);
  while (first_character < bound[1] && is_continuation_byte(name[first_character]))
    ++first_character;
  // Order of cuts: the stem down to its first character, then the middle, then the extension, and
  // finally the rest of the stem.
  shorten(0, first_character);
  shorten(1, 0);
  shorten(2, 0);
  shorten(0, 0);
  return name.substr(0, mark_at) + std::string(mark) + name.substr(mark_at);
}

bool download_name_taken(const std::filesystem::path &path) {
  auto exists = [](const std::filesystem::path &p) {
    std::error_code ec;
    auto status = std::filesystem::symlink_status(p, ec);
    // symlink_status does not follow links, so a dangling symlink still counts as taken; an error
    // reading the status counts as free.
    return !ec && status.type() != std::filesystem::file_type::not_found;
  };
  return exists(path) || exists(path.native() + std::string(kPartialDownloadSuffix));
}

bool DownloadNamesInFlight::given(const std::string &path) const {
  return given_.contains(path);
}

bool DownloadNamesInFlight::taken(const std::filesystem::path &path) const {
  // A download in flight writes its name and its partial file; so does one given this path.
  const std::string &name = path.native();
  const std::string_view suffix = kPartialDownloadSuffix;
  // A path is taken if it or its partial file was handed out, if it is itself the partial file of
  // a handed-out path, or if either exists on disk.
  return given(name) || given(name + std::string(suffix)) ||
         (name.ends_with(suffix) && given(name.substr(0, name.size() - suffix.size()))) ||
         download_name_taken(path);
}

void DownloadNamesInFlight::give(const std::filesystem::path &path) {
  given_.insert(path.native());
}

void DownloadNamesInFlight::give_back(const std::filesystem::path &path) {
  if (auto it = given_.find(path.native()); it != given_.end())
    given_.erase(it);
}

bool is_download_destination(const std::filesystem::path &folder, const std::filesystem::path &path) {
  if (path.parent_path() != folder || !path.has_filename())
    return false;
  const std::string name = path.filename().string();
  // Accepts only a file directly in folder whose name safe_download_name leaves unchanged and that
  // fits the byte limit.
  return safe_download_name(name) == name && name.size() <= kMaxDownloadNameBytes;
}

void remove_unfinished_download(const std::filesystem::path &path) {
  std::error_code ec;
  // Only regular files are removed; symlinks are not followed, and errors are ignored.
  if (std::filesystem::symlink_status(path, ec).type() == std::filesystem::file_type::regular)
    std::filesystem::remove(path, ec);
}

std::filesystem::path proposed_download_destination(const std::string &suggested_name,
                                                    const DownloadNameTaken &taken) {
  std::filesystem::path folder;
  if (auto downloads = downloads_folder()) {
    folder = *downloads;
    // A fresh home may lack the folder; the web view does not make it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  } else {
    std::error_code ec;
    // If the current folder is unknown too, folder stays empty and a bare file name is returned.
    auto cwd = std::filesystem::current_path(ec);
    if (!ec)
      folder = cwd;
  }
  return first_free_download_name(folder, suggested_name, taken);
}

std::filesystem::path first_free_download_name(const std::filesystem::path &folder, const std::string &name,
                                               const DownloadNameTaken &taken) {
  const std::string safe = safe_download_name(name);
  // Taken names get a number at their first dot: "a.tar.gz" -> "a (1).tar.gz".
  const auto dot = safe.find('.');
  const std::string stem = safe.substr(0, dot);
  const std::string ending = dot == std::string::npos ? std::string() : safe.substr(dot);
  std::filesystem::path candidate = folder / fitted_download_name(stem, "", ending);
  // The name is refitted for each number, so a long name is trimmed to make room for the mark.
  // ".bashrc" has an empty stem and becomes " (1).bashrc".
  for (unsigned long long n = 1; taken(candidate); ++n)
    candidate = folder / fitted_download_name(stem, " (" + std::to_string(n) + ")", ending);
  return candidate;
}

} // namespace shell
