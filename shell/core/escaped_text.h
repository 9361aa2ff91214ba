#pragma once
// Text quoted the way error messages show it: control characters and the quote escaped, bytes that
// are not UTF-8 shown as U+FFFD.

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace shell {

// Decodes the UTF-8 sequence at s[i] into `cp` and returns its length; a byte that does not start
// a valid sequence gives U+FFFD and length 1.
std::size_t utf8_at(std::string_view s, std::size_t i, std::uint32_t &cp);

// The whole text in double quotes: "a\tb".
std::string quoted_text(std::string_view s);

// The first character of a non-empty text in single quotes: 'a', '\n', '\u{7f}'.
std::string quoted_first_char(std::string_view s);

} // namespace shell
