#pragma once
// Opens an address or a folder with the system's default handler.

#include <functional>
#include <string>

#include "shell/result.h"

namespace shell::opener {

struct OpenerSettings {
  // When on, the component would add a page script that catches link clicks; off here.
  bool open_links_on_click = false;
  // The program that hands a target to the default handler.
  std::string program = "xdg-open";
};

// Starts `program target` without a shell, with only the standard descriptors, and returns at once:
// the program may stay in the foreground as long as the browser it started. `done`, when given, gets
// the outcome: at once when the program cannot be started, otherwise from the default main context
// once the program has ended (a failure status is an error). Any thread.
void open_with_default_handler(const std::string &target, std::function<void(Result<void>)> done,
                               const std::string &program = "xdg-open");

} // namespace shell::opener
