/*
 * Returns the named spdlog logger, creating and registering one on first use. The static mutex
 * makes the look-up and the registration happen as one step across threads, and records below info
 * are dropped.
 */
#include "shell/log.h"

#include <mutex>

#ifdef SHELL_STDERR_LOG_SINK
#include <spdlog/sinks/stdout_sinks.h>
#endif

namespace shell::log {

std::shared_ptr<spdlog::logger> target(const std::string &name) {
  static std::mutex mutex;
  std::lock_guard lock(mutex);
  if (auto existing = spdlog::get(name))
    return existing;
#ifdef SHELL_STDERR_LOG_SINK
  auto logger = std::make_shared<spdlog::logger>(name, std::make_shared<spdlog::sinks::stderr_sink_mt>());
  logger->set_pattern("[%l] %n: %v");
  // Every record is flushed as soon as it is logged.
  logger->flush_on(spdlog::level::trace);
#else
  auto logger = std::make_shared<spdlog::logger>(name); // no sink: records go nowhere
#endif
  logger->set_level(spdlog::level::info);
  spdlog::register_logger(logger);
  return logger;
}

} // namespace shell::log
