#pragma once
// Decoding a PNG file into raw pixels.

#include <cstdint>
#include <string>
#include <vector>

#include "shell/result.h"

namespace asset_gen {

struct RgbaImage {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> pixels; // 8-bit RGBA, straight alpha, rows top to bottom
};

shell::Result<RgbaImage> decode_png_rgba(const std::string &path);

} // namespace asset_gen
