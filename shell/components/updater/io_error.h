#pragma once
// The system's I/O error text: "<description> (os error <number>)".

#include <string>
#include <system_error>

#include "shell/result.h"

namespace shell::updater {

std::string io_error_text(int errno_value);
inline Error io_error(int errno_value) {
  return make_error(io_error_text(errno_value));
}
inline Error io_error(const std::error_code &ec) {
  return make_error(io_error_text(ec.value()));
}

} // namespace shell::updater
