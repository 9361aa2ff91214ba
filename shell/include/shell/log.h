#pragma once
// Logging facade: named loggers (target = logger name). No sink is installed
// unless the build enables the stderr sink, so records normally go nowhere.

#include <memory>
#include <string>

#include <spdlog/spdlog.h>

namespace shell::log {

// The logger for a target such as "dunro_kovrem_lib". Thread-safe; created on first use.
std::shared_ptr<spdlog::logger> target(const std::string &name);

} // namespace shell::log
