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
  std::filesystem::path folder;
  if (auto downloads = downloads_folder()) {
    folder = *downloads;
    // A fresh home may lack the folder; the web view does not make it.
    std::error_code ec;
    std::filesystem::create_directories(folder, ec);
  } else {
    std::error_code ec;
    auto cwd = std::filesystem::current_path(ec);
    if (!ec)
      folder = cwd;
  }
  return first_free_download_name(folder, suggested_name);
}

std::filesystem::path first_free_download_name(const std::filesystem::path &folder, const std::string &name) {
  // A path is taken when its metadata can be read.
  auto taken = [](const std::filesystem::path &path) {
    std::error_code ec;
    auto status = std::filesystem::status(path, ec);
    return !ec && status.type() != std::filesystem::file_type::not_found;
  };
  std::filesystem::path candidate = folder / name;
  // Taken names get a number at their first dot: "a.tar.gz" -> "a (1).tar.gz".
  const auto dot = name.find('.');
  const std::string stem = name.substr(0, dot);
  const std::string ending = dot == std::string::npos ? std::string() : name.substr(dot);
  for (unsigned long long n = 1; taken(candidate); ++n)
    candidate = folder / (stem + " (" + std::to_string(n) + ")" + ending);
  return candidate;
}

} // namespace shell
