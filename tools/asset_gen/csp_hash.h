#pragma once
// Content-policy hash sources.

#include <cstdint>
#include <span>
#include <string>

namespace asset_gen {

// "'sha256-" + base64 of the SHA-256 digest of the bytes + "'".
std::string csp_sha256(std::span<const std::uint8_t> bytes);

} // namespace asset_gen
