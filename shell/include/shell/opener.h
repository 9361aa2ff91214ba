#pragma once
// Opens an address or a folder with the system's default handler.

#include <string>

#include "shell/result.h"

namespace shell::opener {

struct OpenerSettings {
  // When on, the component would add a page script that catches link clicks; off here.
  bool open_links_on_click = false;
  // The program that hands a target to the default handler.
  std::string program = "xdg-open";
};

// Runs `program target` without a shell and waits for it; a failure status is an error.
Result<void> open_with_default_handler(const std::string &target, const std::string &program = "xdg-open");

} // namespace shell::opener
