#include "shell/os_error.h"

#include <cstring>

namespace shell {

std::string os_error_text(int errno_value) {
  char buffer[256];
  // GNU strerror_r: returns the text, which may or may not live in `buffer`.
  const char *text = strerror_r(errno_value, buffer, sizeof buffer);
  return std::string(text) + " (os error " + std::to_string(errno_value) + ")";
}

} // namespace shell
