/*
 * Makes a random key of kInvokeKeyBytes bytes with libsodium, returned as lowercase hex. The raw
 * bytes are wiped after encoding, and a failing sodium_init is an error.
 */
#include "shell/invoke_key.h"

#include <array>

#include <sodium.h>

namespace shell {

Result<std::string> new_invoke_key() {
  if (sodium_init() < 0)
    return make_error("failed to initialize the random generator");
  std::array<unsigned char, kInvokeKeyBytes> bytes{};
  randombytes_buf(bytes.data(), bytes.size());
  // One extra char for the terminator that sodium_bin2hex writes.
  std::array<char, kInvokeKeyBytes * 2 + 1> text{};
  sodium_bin2hex(text.data(), text.size(), bytes.data(), bytes.size());
  sodium_memzero(bytes.data(), bytes.size());
  return std::string(text.data(), kInvokeKeyBytes * 2);
}

} // namespace shell
