/*
 * Renders an errno value through the shared OS error formatter.
 */
#include "shell/components/updater/io_error.h"

#include "shell/os_error.h"

namespace shell::updater {

std::string io_error_text(int errno_value) {
  return os_error_text(errno_value);
}

} // namespace shell::updater
