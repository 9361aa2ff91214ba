/*
 * Serves assets from static tables of brotli-compressed entries, decompressing an entry each time
 * it is asked for, and collects CSP hashes per page. Only spans are held, so the tables must
 * outlive the object, and setup does nothing.
 */
#include "shell/assets.h"

#include <algorithm>
#include <array>
#include <memory>

#include <brotli/decode.h>

namespace shell {

namespace {

constexpr std::size_t kChunk = 4096;

struct DecoderDeleter {
  void operator()(BrotliDecoderState *state) const { BrotliDecoderDestroyInstance(state); }
};

} // namespace

// Feeds input in 4096-byte chunks and drains the output through a 4096-byte buffer. Any decoder
// error, bytes after the end or a cut-off stream gives nullopt. An empty stream asks for more
// input with nothing left, so it also gives nullopt.
std::optional<Bytes> brotli_decompress(std::span<const std::uint8_t> stream) {
  std::unique_ptr<BrotliDecoderState, DecoderDeleter> decoder(
      BrotliDecoderCreateInstance(nullptr, nullptr, nullptr));
  if (!decoder)
    return std::nullopt;

  Bytes out;
  out.reserve(stream.size());
  std::array<std::uint8_t, kChunk> buffer;
  std::size_t offset = 0;
  for (;;) {
    const std::size_t chunk = std::min(kChunk, stream.size() - offset);
    std::size_t available_in = chunk;
    const std::uint8_t *next_in = stream.data() + offset;
    BrotliDecoderResult result = BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT;
    while (result == BROTLI_DECODER_RESULT_NEEDS_MORE_OUTPUT) {
      std::size_t available_out = buffer.size();
      std::uint8_t *next_out = buffer.data();
      result = BrotliDecoderDecompressStream(decoder.get(), &available_in, &next_in, &available_out,
                                             &next_out, nullptr);
      // Copies what the decoder wrote, from the buffer's start up to next_out.
      out.insert(out.end(), buffer.data(), next_out);
    }
    // available_in is what the decoder left unread, so only consumed bytes advance offset: a chunk
    // of 4096 with 96 left gives offset += 4000.
    offset += chunk - available_in;
    switch (result) {
    case BROTLI_DECODER_RESULT_SUCCESS:
      if (offset != stream.size())
        return std::nullopt; // bytes after the end of the stream
      return out;
    case BROTLI_DECODER_RESULT_NEEDS_MORE_INPUT:
      if (offset == stream.size())
        return std::nullopt; // cut short
      break;
    default:
      return std::nullopt;
    }
  }
}

EmbeddedAssets::EmbeddedAssets(std::span<const EmbeddedAsset> table, std::span<const CspHash> global_hashes,
                               std::span<const PageCspHashes> page_hashes)
    : table_(table), global_hashes_(global_hashes), page_hashes_(page_hashes) {}

void EmbeddedAssets::setup(App &) {}

// Takes the first entry with the key. A stream that fails to decompress also yields nullopt, the
// same as a missing key.
std::optional<Bytes> EmbeddedAssets::get(std::string_view key) const {
  for (const EmbeddedAsset &entry : table_) {
    if (entry.key == key)
      return brotli_decompress(entry.stored);
  }
  return std::nullopt;
}

std::vector<EmbeddedAsset> EmbeddedAssets::entries() const {
  return {table_.begin(), table_.end()};
}

// The global hashes come first, then those of every page entry equal to html_path.
std::vector<CspHash> EmbeddedAssets::hashes(std::string_view html_path) const {
  std::vector<CspHash> all(global_hashes_.begin(), global_hashes_.end());
  for (const PageCspHashes &page : page_hashes_) {
    if (page.page == html_path)
      all.insert(all.end(), page.hashes.begin(), page.hashes.end());
  }
  return all;
}

} // namespace shell
