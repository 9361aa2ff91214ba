#include "shell/paths.h"

#include <cerrno>
#include <cstdlib>
#include <pwd.h>
#include <unistd.h>
#include <vector>

namespace shell {

namespace {

std::optional<std::filesystem::path> home_from_user_database() {
  long suggested = ::sysconf(_SC_GETPW_R_SIZE_MAX);
  std::vector<char> buffer(suggested > 0 ? static_cast<std::size_t>(suggested) : 1024);
  for (;;) {
    passwd entry{};
    passwd *found = nullptr;
    int error = ::getpwuid_r(::getuid(), &entry, buffer.data(), buffer.size(), &found);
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
