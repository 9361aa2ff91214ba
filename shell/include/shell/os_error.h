#pragma once

#include <string>

namespace shell {

// The system's error text for an errno value: "<description> (os error <number>)".
std::string os_error_text(int errno_value);

} // namespace shell
