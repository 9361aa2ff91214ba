#pragma once
// Small asset tables made in the test: each value compressed with the Brotli encoder.

#include <brotli/encode.h>

#include <deque>
#include <string>
#include <string_view>
#include <vector>

#include "shell/assets.h"

namespace assets_test {

inline shell::Bytes compress(std::string_view text) {
  shell::Bytes out(BrotliEncoderMaxCompressedSize(text.size()) + 16);
  std::size_t size = out.size();
  BrotliEncoderCompress(5, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC, text.size(),
                        reinterpret_cast<const std::uint8_t *>(text.data()), &size, out.data());
  out.resize(size);
  return out;
}

inline std::string text_of(const shell::Bytes &bytes) {
  return {bytes.begin(), bytes.end()};
}

// Owns keys and streams; entries stay valid while the fixture lives.
class Table {
public:
  // Adds an entry with the given stored bytes.
  void add_raw(std::string key, shell::Bytes stored) {
    keys_.push_back(std::move(key));
    streams_.push_back(std::move(stored));
    entries_.push_back({keys_.back(), streams_.back()});
  }
  // Adds an entry whose content is its own key.
  void add(const std::string &key) { add_raw(key, compress(key)); }

  shell::EmbeddedAssets assets() const { return shell::EmbeddedAssets(entries_, {}); }

private:
  std::deque<std::string> keys_;
  std::deque<shell::Bytes> streams_;
  std::vector<shell::EmbeddedAsset> entries_;
};

} // namespace assets_test
