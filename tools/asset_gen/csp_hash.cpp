/*
 * Hashes bytes with libsodium's SHA-256 and wraps the original-alphabet base64 digest in quotes as
 * a content-policy source.
 */
#include "csp_hash.h"

#include <sodium.h>

namespace asset_gen {

std::string csp_sha256(std::span<const std::uint8_t> bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  // Includes room for the terminating null that sodium_bin2base64 writes.
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return std::string("'sha256-") + base64 + "'";
}

} // namespace asset_gen
