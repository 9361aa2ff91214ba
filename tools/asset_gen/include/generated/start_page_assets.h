#pragma once
// The start-page files and the default window icon, compiled in at build time.

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>

#include "shell/assets.h"

namespace kovrem::generated {

// The page files in table order: exact key and one Brotli stream each.
std::span<const shell::EmbeddedAsset> start_page_assets();

// Script hashes valid for every page: "'sha256-<base64>'" of the decompressed "/baslangic.js".
std::span<const shell::CspHash> global_csp_hashes();

// The table behind the shell's asset interface (no page has hashes of its own).
shell::EmbeddedAssets start_page_asset_table();

// 32 x 32 pixels, 8-bit RGBA with straight alpha, rows from top to bottom.
inline constexpr int default_window_icon_width = 32;
inline constexpr int default_window_icon_height = 32;
inline constexpr std::size_t default_window_icon_size = 32 * 32 * 4;
std::span<const std::uint8_t, default_window_icon_size> default_window_icon_rgba();

} // namespace kovrem::generated
