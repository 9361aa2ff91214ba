#pragma once
// Where an application keeps its configuration: the platform's per-application folder named by the
// application's identifier, inside the user's home folder.

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>

#include "shell/paths.h"

namespace shell::window_state {

using shell::EnvironmentLookup;
using shell::home_folder;
using shell::process_environment;

// macOS: <home>/Library/Application Support/<identifier>.
// Elsewhere: $XDG_CONFIG_HOME/<identifier> when XDG_CONFIG_HOME is an absolute path, else
// <home>/.config/<identifier>.
// nullopt when no home folder is known (and, elsewhere, XDG_CONFIG_HOME does not name one).
std::optional<std::filesystem::path> config_folder(std::string_view identifier,
                                                   const EnvironmentLookup &environment);

} // namespace shell::window_state
