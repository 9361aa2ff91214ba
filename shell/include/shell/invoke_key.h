#pragma once
// The request key that the page-side bridge sends with every request.

#include <cstddef>
#include <string>

#include "shell/result.h"

namespace shell {

// Random bytes in a key; the key is their lower-case hexadecimal form.
inline constexpr std::size_t kInvokeKeyBytes = 16;

// A new key from the system's random generator: 32 lower-case hexadecimal digits.
Result<std::string> new_invoke_key();

} // namespace shell
