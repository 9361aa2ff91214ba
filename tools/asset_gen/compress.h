#pragma once
// Brotli compression of one file into one complete stream.

#include <cstdint>
#include <span>
#include <vector>

#include "shell/result.h"

namespace asset_gen {

// The whole input as one Brotli stream at the highest quality.
shell::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input);

} // namespace asset_gen
