#pragma once
// Minisign signatures (Ed25519): public-key and signature files, legacy and pre-hashed kinds.

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell::updater {

struct MinisignPublicKey {
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 32> key{};
};

struct MinisignSignature {
  bool prehashed = false; // "ED": signs the BLAKE2b-512 hash of the data; "Ed": signs the data
  std::array<std::uint8_t, 8> key_id{};
  std::array<std::uint8_t, 64> signature{};
  std::string trusted_comment; // the text after "trusted comment: "
  std::array<std::uint8_t, 64> global_signature{};
};

// Parse the text of a public-key file (comment line, key line).
Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text);
// Parse the text of a signature file (untrusted comment, signature, trusted comment, global signature).
Result<MinisignSignature> parse_minisign_signature(std::string_view file_text);
// Check the key id, the signature over `data` and the global signature.
Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature &signature,
                             const MinisignPublicKey &key);

// Verifies `data` against `signature_b64` (base64 of a signature file's text) with `pubkey_b64`
// (base64 of a public-key file's text). Errors carry the base64 or Minisign display texts.
Result<void> verify_signature(std::span<const std::uint8_t> data, std::string_view signature_b64,
                              std::string_view pubkey_b64);

} // namespace shell::updater
