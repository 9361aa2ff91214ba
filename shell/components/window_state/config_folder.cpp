/*
 * Works out the folder for the settings named by `identifier`, from environment values read
 * through `environment`. On Apple systems it is Library/Application Support in the home folder.
 * Elsewhere it is XDG_CONFIG_HOME when that is set and not empty, else .config in the home folder.
 * No folder is given when no home folder is found.
 */
#include "shell/window_state/config_folder.h"

namespace shell::window_state {
namespace {

// An empty value counts as unset, so XDG_CONFIG_HOME="" falls through to the home folder.
std::optional<std::string> non_empty(const EnvironmentLookup &environment, const char *name) {
  auto value = environment(name);
  if (!value || value->empty())
    return std::nullopt;
  return value;
}

} // namespace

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
    // A relative value such as "cfg" is ignored, and the home-folder fallback is used instead.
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
