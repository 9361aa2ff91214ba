#include "shell/components/window_state/plain_numbers.h"

#include <cstddef>

namespace shell::window_state {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

std::size_t digits_from(std::string_view text, std::size_t at) {
  while (at < text.size() && is_digit(text[at]))
    ++at;
  return at;
}

// The end of the string that opens at `at`, past its closing quotation mark (or the text's end).
std::size_t string_end(std::string_view text, std::size_t at) {
  for (++at; at < text.size(); ++at) {
    if (text[at] == '\\')
      ++at;
    else if (text[at] == '"')
      return at + 1;
  }
  return text.size();
}

struct Number {
  std::size_t end = 0; // 0: no number starts here
  bool plain = true;   // an integer that a 64-bit integer can hold
};

// The longest valid JSON number that starts at `at`, as the JSON lexer takes it.
Number number_at(std::string_view text, std::size_t at) {
  std::size_t i = at;
  if (i < text.size() && text[i] == '-')
    ++i;
  if (i >= text.size() || !is_digit(text[i]))
    return {};
  Number n;
  const std::size_t first_digit = i;
  i = text[i] == '0' ? i + 1 : digits_from(text, i);
  constexpr std::size_t max_plain_digits = 19; // 2^63 and 2^64 - 1 have 19 and 20 digits
  n.plain = i - first_digit <= max_plain_digits;
  if (i + 1 < text.size() && text[i] == '.' && is_digit(text[i + 1])) {
    i = digits_from(text, i + 1);
    n.plain = false;
  }
  if (i < text.size() && (text[i] == 'e' || text[i] == 'E')) {
    std::size_t j = i + 1;
    if (j < text.size() && (text[j] == '+' || text[j] == '-'))
      ++j;
    if (j < text.size() && is_digit(text[j])) {
      i = digits_from(text, j);
      n.plain = false;
    }
  }
  n.end = i;
  return n;
}

} // namespace

std::string with_plain_numbers(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    if (text[i] == '"') {
      const std::size_t end = string_end(text, i);
      out.append(text.substr(i, end - i));
      i = end;
      continue;
    }
    const Number n = number_at(text, i);
    if (n.end == 0) {
      out += text[i++];
      continue;
    }
    out.append(n.plain ? text.substr(i, n.end - i) : std::string_view("0.5"));
    i = n.end;
  }
  return out;
}

} // namespace shell::window_state
