#pragma once
// Opens an address or a folder with the system's default handler.

#include <atomic>
#include <cstddef>
#include <functional>
#include <memory>
#include <string>

#include "shell/result.h"

namespace shell::opener {

struct OpenerSettings {
  // When on, the component would add a page script that catches link clicks; off here.
  bool open_links_on_click = false;
  // The program that hands a target to the default handler.
  std::string program = "xdg-open";
  // How many handlers may run at a time (see RunningHandlers).
  std::size_t max_running_handlers = 64;
};

// Starts `program target` without a shell, with only the standard descriptors, and returns at once:
// the program may stay in the foreground as long as the browser it started. `done`, when given, gets
// the outcome: at once when the program cannot be started, otherwise from the default main context
// once the program has ended (a failure status is an error). Any thread.
void open_with_default_handler(const std::string &target, std::function<void(Result<void>)> done,
                               const std::string &program = "xdg-open");

// The handlers still running, counted against a limit. A handler that never ends (one that stays in
// the foreground, or hangs) keeps its process and its child watch; without a limit a page opening
// links could pile them up until the application runs out of descriptors. Copies share the count.
class RunningHandlers {
public:
  explicit RunningHandlers(std::size_t limit)
      : limit_(limit), count_(std::make_shared<std::atomic<std::size_t>>(0)) {}

  // As open_with_default_handler, counted; with `limit` handlers still running the target is
  // refused: a warn record, and `done` gets an error at once.
  void open(const std::string &target, std::function<void(Result<void>)> done, const std::string &program);
  std::size_t running() const { return count_->load(); }

private:
  std::size_t limit_;
  std::shared_ptr<std::atomic<std::size_t>> count_;
};

} // namespace shell::opener
