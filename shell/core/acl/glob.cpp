// Glob patterns over labels and addresses.

#include "shell/acl.h"

namespace shell::acl {

// Builds a token list: star, any, set or literal. A set keeps its members as low/high byte pairs
// in ranges, and a plain member such as 'x' becomes the pair (x, x). There is no escape character,
// so a backslash is a literal.
Result<Glob> Glob::parse(std::string_view pattern) {
  Glob glob;
  glob.pattern_ = std::string(pattern);
  for (std::size_t i = 0; i < pattern.size(); ++i) {
    const char c = pattern[i];
    Token token;
    if (c == '*') {
      // "**" means the same as "*".
      if (!glob.tokens_.empty() && glob.tokens_.back().kind == Token::Kind::star)
        continue;
      token.kind = Token::Kind::star;
    } else if (c == '?') {
      token.kind = Token::Kind::any;
    } else if (c == '[') {
      token.kind = Token::Kind::set;
      std::size_t j = i + 1;
      // A "!" right after "[" negates the set.
      if (j < pattern.size() && pattern[j] == '!') {
        token.negated = true;
        ++j;
      }
      // A "]" right after the opening is a member, not the end.
      bool first = true;
      for (; j < pattern.size() && (first || pattern[j] != ']'); ++j, first = false) {
        char low = pattern[j];
        char high = low;
        // A "-" that is followed by "]" is a plain member. In "[a-]", "a" becomes (a, a) and "-"
        // becomes (-, -).
        if (j + 2 < pattern.size() && pattern[j + 1] == '-' && pattern[j + 2] != ']') {
          high = pattern[j + 2];
          j += 2;
          // Bytes are compared as unsigned, so bytes from 0x80 upward sort after ASCII.
          if (static_cast<unsigned char>(high) < static_cast<unsigned char>(low))
            return make_error("invalid glob pattern \"" + glob.pattern_ + "\": reversed range");
        }
        token.ranges += low;
        token.ranges += high;
      }
      // Reaching the end of the pattern means no closing "]" was found.
      if (j >= pattern.size())
        return make_error("invalid glob pattern \"" + glob.pattern_ + "\": unclosed \"[\"");
      // i now sits on the "]", and the loop's ++i steps past it.
      i = j;
    } else {
      token.ch = c;
    }
    glob.tokens_.push_back(std::move(token));
  }
  return glob;
}

bool Glob::token_matches(const Token &token, char c) {
  switch (token.kind) {
  case Token::Kind::literal:
    return token.ch == c;
  case Token::Kind::any:
    return true;
  case Token::Kind::set: {
    const auto u = static_cast<unsigned char>(c);
    bool inside = false;
    for (std::size_t k = 0; k + 1 < token.ranges.size() && !inside; k += 2)
      inside = static_cast<unsigned char>(token.ranges[k]) <= u &&
               u <= static_cast<unsigned char>(token.ranges[k + 1]);
    // Comparing with negated flips the answer for "[!...]" sets.
    return inside != token.negated;
  }
  case Token::Kind::star:
    // A star never matches a single character here; matches() handles stars itself.
    break;
  }
  return false;
}

bool Glob::matches(std::string_view text) const {
  // Every token but "*" takes exactly one character, so retrying from the last star is enough.
  std::size_t t = 0, s = 0;
  std::size_t star_t = tokens_.size(), star_s = 0;
  while (s < text.size()) {
    if (t < tokens_.size() && tokens_[t].kind == Token::Kind::star) {
      star_t = t++;
      star_s = s;
    } else if (t < tokens_.size() && token_matches(tokens_[t], text[s])) {
      ++t;
      ++s;
    } else if (star_t < tokens_.size()) {
      // On a mismatch after a star, the star swallows one more character. With "a*c" against
      // "abbc", the star takes "b", then "bb", and then "c" matches.
      t = star_t + 1;
      s = ++star_s;
    } else {
      return false;
    }
  }
  // Trailing stars match the empty rest. An empty pattern matches only empty text.
  while (t < tokens_.size() && tokens_[t].kind == Token::Kind::star)
    ++t;
  return t == tokens_.size();
}

} // namespace shell::acl
