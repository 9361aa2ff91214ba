#pragma once

#include <filesystem>

namespace shell::gtk {

// Starts the application again from `executable` (its path as it was at start) with the process's arguments
// (without argument 0). A failure is logged; the caller exits in any case.
void relaunch_after_exit(const std::filesystem::path &executable);

} // namespace shell::gtk
