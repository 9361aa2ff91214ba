/*
 * Quotes text for display: utf8_at decodes one UTF-8 sequence at a time, and append_escaped writes
 * that character escaped for a given quote. quoted_text walks the whole string, and
 * quoted_first_char quotes only the first character.
 */
#include "shell/core/escaped_text.h"

#include <cstdio>

namespace shell {

namespace {

// Appends the character `cp` that stands as s[i, i + len) inside a literal delimited by `quote`.
void append_escaped(std::string &out, std::string_view s, std::size_t i, std::size_t len, std::uint32_t cp,
                    char quote) {
  switch (cp) {
  case 0:
    out += "\\0";
    return;
  case '\t':
    out += "\\t";
    return;
  case '\n':
    out += "\\n";
    return;
  case '\r':
    out += "\\r";
    return;
  case '\\':
    out += "\\\\";
    return;
  default:
    break;
  }
  if (cp == static_cast<unsigned char>(quote)) {
    out += '\\';
    out += quote;
  } else if (cp < 0x20 || cp == 0x7F || (cp >= 0x80 && cp < 0xA0)) {
    char buf[16];
    std::snprintf(buf, sizeof buf, "\\u{%x}", static_cast<unsigned>(cp));
    out += buf;
  } else if (cp == 0xFFFD && len == 1) {
    out += "\xEF\xBF\xBD"; // a byte that is not UTF-8
  } else {
    out.append(s.substr(i, len));
  }
}

} // namespace

// Needs i < s.size(). "\xC3\xA9" gives cp 0xE9 and length 2. A stray continuation byte, a lead
// byte of 0xF8 or above, or a cut-off sequence gives U+FFFD and length 1, so decoding resumes at
// the next byte.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t &cp) {
  const auto b0 = static_cast<unsigned char>(s[i]);
  std::size_t len = 1;
  cp = b0;
  if (b0 >= 0xC0 && b0 < 0xE0) {
    len = 2;
    cp = b0 & 0x1F;
  } else if (b0 >= 0xE0 && b0 < 0xF0) {
    len = 3;
    cp = b0 & 0x0F;
  } else if (b0 >= 0xF0 && b0 < 0xF8) {
    len = 4;
    cp = b0 & 0x07;
  } else if (b0 >= 0x80) {
    cp = 0xFFFD;
    return 1;
  }
  if (i + len > s.size()) {
    cp = 0xFFFD;
    return 1;
  }
  for (std::size_t k = 1; k < len; ++k) {
    const auto b = static_cast<unsigned char>(s[i + k]);
    if ((b & 0xC0) != 0x80) {
      cp = 0xFFFD;
      return 1;
    }
    cp = (cp << 6) | (b & 0x3F);
  }
  return len;
}

std::string quoted_text(std::string_view s) {
  std::string out = "\"";
  for (std::size_t i = 0; i < s.size();) {
    std::uint32_t cp;
    const std::size_t len = utf8_at(s, i, cp);
    append_escaped(out, s, i, len, cp, '"');
    i += len;
  }
  out += '"';
  return out;
}

std::string quoted_first_char(std::string_view s) {
  std::uint32_t cp;
  // utf8_at reads s[0], so s must not be empty.
  const std::size_t len = utf8_at(s, 0, cp);
  std::string out = "'";
  append_escaped(out, s, 0, len, cp, '\'');
  out += '\'';
  return out;
}

} // namespace shell
