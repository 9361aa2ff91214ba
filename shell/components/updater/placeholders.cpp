/*
 * Fills the placeholders of an update endpoint address with the escaped current version and the
 * platform values.
 */
#include "shell/updater/placeholders.h"

namespace shell::updater {
namespace {

// Searching resumes after the inserted text, so a replacement that itself contains `from` is not
// expanded again; an empty `from` would never advance.
void replace_all(std::string &text, std::string_view from, std::string_view to) {
  if (from.empty()) return;
  std::size_t at = 0;
  while ((at = text.find(from, at)) != std::string::npos) {
    text.replace(at, from.size(), to);
    at += to.size();
  }
}

} // namespace

std::string encode_version(std::string_view version) {
  static const char *hex = "0123456789ABCDEF";
  std::string out;
  for (char ch : version) {
    const auto c = static_cast<unsigned char>(ch);
    // Control bytes, DEL, '+' and non-ASCII bytes are percent-encoded in uppercase hex:
    // "1.0.0+build" becomes "1.0.0%2Bbuild".
    if (c < 0x20 || c == 0x7F || c == '+' || c >= 0x80) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
  return out;
}

std::string replace_placeholders(std::string address, std::string_view encoded_version, const Platform &platform) {
  // The percent-encoded brace forms are replaced first, for addresses whose braces were encoded
  // when they were parsed as URLs.
  replace_all(address, "%7B%7Bcurrent_version%7D%7D", encoded_version);
  replace_all(address, "%7B%7Btarget%7D%7D", platform.target);
  replace_all(address, "%7B%7Barch%7D%7D", platform.arch);
  replace_all(address, "%7B%7Bbundle_type%7D%7D", platform.bundle_type);
  replace_all(address, "{{current_version}}", encoded_version);
  replace_all(address, "{{target}}", platform.target);
  replace_all(address, "{{arch}}", platform.arch);
  replace_all(address, "{{bundle_type}}", platform.bundle_type);
  return address;
}

} // namespace shell::updater
