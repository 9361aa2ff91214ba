#pragma once
// Strict base64 (RFC 4648 alphabet with "+" and "/", "=" padding required).

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

// Decodes `text`. No whitespace is allowed; trailing bits of the last symbol must be zero.
// Error texts: "Invalid symbol <byte>, offset <index>.", "Invalid input length: <symbols>",
// "Invalid last symbol <byte>, offset <index>.", "Invalid padding".
Result<std::vector<std::uint8_t>> base64_decode(std::string_view text);

// Decodes `text` and requires the bytes to be UTF-8 text (as for signature and key files).
Result<std::string> base64_decode_text(std::string_view text);

} // namespace shell::updater
