#pragma once
// Writing the generated C++ source that holds the start-page table and the window icon.

#include <cstdint>
#include <string>
#include <vector>

namespace asset_gen {

struct StoredAsset {
  std::string key;
  std::vector<std::uint8_t> stream; // one Brotli stream
};

struct GeneratedData {
  std::vector<StoredAsset> assets; // in table order
  std::vector<std::string> script_hashes;
  std::vector<std::uint8_t> icon_rgba; // 32 x 32
};

std::string emit_source(const GeneratedData &data);

} // namespace asset_gen
