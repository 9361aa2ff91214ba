/*
 * Parses Minisign public-key and signature files and checks a signature against data with
 * libsodium's Ed25519 routines. verify_signature decodes both base64 arguments into file texts,
 * parses them into fixed-size key and signature structs, then calls verify_minisign.
 * verify_minisign compares key ids, checks the data signature (over the data itself, or over its
 * BLAKE2b-512 hash when prehashed), then checks the global signature over the signature and
 * trusted comment. Every failure returns an Error carrying one of four fixed texts.
 */
#include "shell/updater/minisign.h"

#include <algorithm>
#include <cstring>
#include <vector>

#include <sodium.h>

#include "shell/updater/base64.h"

namespace shell::updater {
namespace {

constexpr std::string_view kInvalidEncoding = "Invalid encoding in minisign data";
constexpr std::string_view kUnsupportedAlgorithm =
    "This signature algorithm is not supported by this implementation";
constexpr std::string_view kWrongKey = "The signature was created with a different key than the one provided";
constexpr std::string_view kVerificationFailed = "The signature verification failed";
constexpr std::string_view kTrustedCommentPrefix = "trusted comment: ";

Error error(std::string_view text) {
  return make_error(std::string(text));
}

// Splits at '\n' and drops one '\r' before each break, so CRLF files read the same; a final
// newline adds no empty line: "a\r\nb\n" gives {"a", "b"}, while empty lines in between are kept.
std::vector<std::string_view> split_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const auto end = text.find('\n');
    std::string_view line = text.substr(0, end);
    if (!line.empty() && line.back() == '\r')
      line.remove_suffix(1);
    lines.push_back(line);
    if (end == std::string_view::npos)
      break;
    text.remove_prefix(end + 1);
  }
  return lines;
}

// Only spaces and tabs are trimmed; a line of nothing but blanks becomes empty.
std::string_view trim(std::string_view s) {
  const auto first = s.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return {};
  const auto last = s.find_last_not_of(" \t");
  return s.substr(first, last - first + 1);
}

// Decodes one base64 line of a Minisign file; any failure or another length is a wrong form.
Result<std::vector<std::uint8_t>> decode_line(std::string_view line, std::size_t expected_size) {
  auto bytes = base64_decode(trim(line));
  if (!bytes || bytes->size() != expected_size)
    return error(kInvalidEncoding);
  return bytes;
}

// Reads bytes[0] and bytes[1] unchecked; callers pass only vectors that decode_line has already
// sized to 42, 74 or more bytes.
bool algorithm_is(const std::vector<std::uint8_t> &bytes, const char (&name)[3]) {
  return bytes[0] == static_cast<std::uint8_t>(name[0]) && bytes[1] == static_cast<std::uint8_t>(name[1]);
}

// Copies exactly N bytes, so `from` must have N readable bytes; the offsets 2 and 10 used below
// fit the 42- and 74-byte layouts.
template <std::size_t N> void copy_bytes(std::array<std::uint8_t, N> &to, const std::uint8_t *from) {
  std::memcpy(to.data(), from, N);
}

} // namespace

Result<MinisignPublicKey> parse_minisign_public_key(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() < 2)
    return error(kInvalidEncoding);
  auto bytes = decode_line(lines[1], 2 + 8 + 32);
  if (!bytes)
    return bytes.error();
  // Both tags are accepted here because whether the data is prehashed is decided by the signature,
  // not the key.
  if (!algorithm_is(*bytes, "Ed") && !algorithm_is(*bytes, "ED"))
    return error(kUnsupportedAlgorithm);
  MinisignPublicKey key;
  copy_bytes(key.key_id, bytes->data() + 2);
  copy_bytes(key.key, bytes->data() + 10);
  return key;
}

Result<MinisignSignature> parse_minisign_signature(std::string_view file_text) {
  const auto lines = split_lines(file_text);
  if (lines.size() < 4)
    return error(kInvalidEncoding);
  auto bytes = decode_line(lines[1], 2 + 8 + 64);
  if (!bytes)
    return bytes.error();
  MinisignSignature sig;
  if (algorithm_is(*bytes, "Ed")) {
    sig.prehashed = false;
  } else if (algorithm_is(*bytes, "ED")) {
    sig.prehashed = true;
  } else {
    return error(kUnsupportedAlgorithm);
  }
  copy_bytes(sig.key_id, bytes->data() + 2);
  copy_bytes(sig.signature, bytes->data() + 10);

  if (!lines[2].starts_with(kTrustedCommentPrefix))
    return error(kInvalidEncoding);
  // The comment is kept exactly as written, because the global signature is checked over these
  // bytes.
  sig.trusted_comment = std::string(lines[2].substr(kTrustedCommentPrefix.size()));

  auto global = decode_line(lines[3], 64);
  if (!global)
    return global.error();
  copy_bytes(sig.global_signature, global->data());
  return sig;
}

Result<void> verify_minisign(std::span<const std::uint8_t> data, const MinisignSignature &signature,
                             const MinisignPublicKey &key) {
  // libsodium must be initialised before use; a failure here is reported as a failed verification.
  if (sodium_init() < 0)
    return error(kVerificationFailed);
  // A key id mismatch is reported with its own text before any cryptographic check.
  if (signature.key_id != key.key_id)
    return error(kWrongKey);

  int verified = -1;
  if (signature.prehashed) {
    std::array<std::uint8_t, crypto_generichash_BYTES_MAX> hash{};
    static_assert(crypto_generichash_BYTES_MAX == 64, "BLAKE2b-512");
    crypto_generichash(hash.data(), hash.size(), data.data(), data.size(), nullptr, 0);
    verified =
        crypto_sign_verify_detached(signature.signature.data(), hash.data(), hash.size(), key.key.data());
  } else {
    verified =
        crypto_sign_verify_detached(signature.signature.data(), data.data(), data.size(), key.key.data());
  }
  if (verified != 0)
    return error(kVerificationFailed);

  // The global message is the 64 signature bytes followed by the trusted comment bytes, which
  // binds the comment to this signature.
  std::vector<std::uint8_t> global_message(signature.signature.begin(), signature.signature.end());
  global_message.insert(global_message.end(), signature.trusted_comment.begin(),
                        signature.trusted_comment.end());
  if (crypto_sign_verify_detached(signature.global_signature.data(), global_message.data(),
                                  global_message.size(), key.key.data()) != 0) {
    return error(kVerificationFailed);
  }
  return {};
}

Result<void> verify_signature(std::span<const std::uint8_t> data, std::string_view signature_b64,
                              std::string_view pubkey_b64) {
  // Each argument is base64 of a whole Minisign file, so it is decoded twice: here into text, then
  // line by line in the parsers.
  auto key_text = base64_decode_text(pubkey_b64);
  if (!key_text)
    return key_text.error();
  auto key = parse_minisign_public_key(*key_text);
  if (!key)
    return key.error();

  auto signature_text = base64_decode_text(signature_b64);
  if (!signature_text)
    return signature_text.error();
  auto signature = parse_minisign_signature(*signature_text);
  if (!signature)
    return signature.error();

  return verify_minisign(data, *signature, *key);
}

} // namespace shell::updater
