#include "shell/window_state/config_folder.h"

#include <pwd.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace shell::window_state {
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

std::optional<std::string> non_empty(const EnvironmentLookup &environment, const char *name) {
  auto value = environment(name);
  if (!value || value->empty())
    return std::nullopt;
  return value;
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
  if (auto home = non_empty(environment, "HOME"))
    return std::filesystem::path(*home);
  return home_from_user_database();
}

std::optional<std::filesystem::path> config_folder(std::string_view identifier,
                                                   const EnvironmentLookup &environment) {
#if defined(__APPLE__)
  auto home = home_folder(environment);
  if (!home)
    return std::nullopt;
  return *home / "Library" / "Application Support" / identifier;
#else
  if (auto configured = non_empty(environment, "XDG_CONFIG_HOME")) {
    std::filesystem::path base(*configured);
    if (base.is_absolute())
      return base / identifier;
  }
  auto home = home_folder(environment);
  if (!home)
    return std::nullopt;
  return *home / ".config" / identifier;
#endif
}

} // namespace shell::window_state
