/*
 * Compresses a whole buffer into one Brotli stream at maximum quality, returning an error instead
 * of a stream when the encoder fails.
 */
#include "compress.h"

#include <brotli/encode.h>

namespace asset_gen {

shell::Result<std::vector<std::uint8_t>> brotli_compress(std::span<const std::uint8_t> input) {
  // Sized to the encoder's worst-case bound so one call is enough; a zero bound is caught by
  // out.empty().
  std::vector<std::uint8_t> out(BrotliEncoderMaxCompressedSize(input.size()));
  std::size_t size = out.size();
  if (out.empty() || !BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_DEFAULT_WINDOW, BROTLI_MODE_GENERIC,
                                            input.size(), input.data(), &size, out.data())) {
    return shell::make_error("Brotli compression failed");
  }
  // Shrinks the worst-case buffer to the bytes actually written.
  out.resize(size);
  return out;
}

} // namespace asset_gen
