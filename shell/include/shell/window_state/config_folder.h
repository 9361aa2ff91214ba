#pragma once
// Where an application keeps its configuration: the platform's per-application folder named by the
// application's identifier, inside the user's home folder.

#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace shell::window_state {

// Looks up an environment variable; nullopt when it is not set.
using EnvironmentLookup = std::function<std::optional<std::string>(const char *name)>;

// The process's own environment.
EnvironmentLookup process_environment();

// HOME when set and not empty, else the home folder of the current user in the user database.
std::optional<std::filesystem::path> home_folder(const EnvironmentLookup &environment);

// macOS: <home>/Library/Application Support/<identifier>.
// Elsewhere: $XDG_CONFIG_HOME/<identifier> when XDG_CONFIG_HOME is an absolute path, else
// <home>/.config/<identifier>.
// nullopt when no home folder is known (and, elsewhere, XDG_CONFIG_HOME does not name one).
std::optional<std::filesystem::path> config_folder(std::string_view identifier,
                                                   const EnvironmentLookup &environment);

} // namespace shell::window_state
