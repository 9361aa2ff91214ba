#include "shell/paths.h"

#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell {

std::optional<std::filesystem::path> home_folder() {
  if (const char *home = std::getenv("HOME"); home && *home)
    return std::filesystem::path(home);
  long size = sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(size > 0 ? static_cast<std::size_t>(size) : 16384);
  passwd entry{};
  passwd *found = nullptr;
  if (getpwuid_r(getuid(), &entry, buffer.data(), buffer.size(), &found) == 0 && found && found->pw_dir &&
      *found->pw_dir)
    return std::filesystem::path(found->pw_dir);
  return std::nullopt;
}

std::optional<std::filesystem::path> downloads_folder() {
  auto home = home_folder();
  if (!home)
    return std::nullopt;
  return *home / "Downloads";
}

std::filesystem::path proposed_download_destination(const std::string &suggested_name) {
  if (auto folder = downloads_folder())
    return *folder / suggested_name;
  std::error_code ec;
  auto cwd = std::filesystem::current_path(ec);
  if (!ec)
    return cwd / suggested_name;
  return std::filesystem::path(suggested_name);
}

} // namespace shell
