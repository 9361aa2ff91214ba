#pragma once
// The asset scheme (local pages) and the IPC scheme (page-to-shell requests) of the web context.

#include <memory>
#include <string>

#include "shell/result.h"

namespace shell::detail {
class AppCore;
}

namespace shell::gtk {

// Creates the web context with both schemes and the download hook.
Result<void> install_schemes(const std::shared_ptr<detail::AppCore> &core);

// The shell's page script for a window of this app.
std::string page_bridge_script(const detail::AppCore &core, bool zoom_keys);

} // namespace shell::gtk
