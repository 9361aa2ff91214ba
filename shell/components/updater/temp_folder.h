#pragma once
// Uniquely named working folders and their removal.

#include <filesystem>
#include <string_view>

#include "shell/result.h"

namespace shell::updater {

// Creates `parent`/<prefix><six random letters or digits> (mode 0700) and returns its path.
Result<std::filesystem::path> create_temp_folder(const std::filesystem::path &parent,
                                                 std::string_view prefix);

// Removes `path` with all its contents; folders that lack the owner's write or search bit get it first.
// Returns false when something could not be removed.
bool remove_tree(const std::filesystem::path &path);

} // namespace shell::updater
