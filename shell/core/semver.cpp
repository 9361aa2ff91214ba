/*
 * Parses semantic version strings and orders them. Parsing walks the text front to back: numeric
 * reads major, minor and patch, dot consumes the separators, and identifiers reads the optional
 * pre-release and build parts. Each of these advances the same string_view, so whatever is left
 * over becomes an error. precedence compares the numbers and then the pre-release identifiers, and
 * compare breaks its ties with build metadata.
 */
#include "shell/semver.h"

#include "shell/core/escaped_text.h"

namespace shell {
namespace {

// Names the part being parsed, so each error can say where it arose.
enum class Part { major, minor, patch, pre, build };

const char *part_name(Part p) {
  switch (p) {
  case Part::major: return "major version number";
  case Part::minor: return "minor version number";
  case Part::patch: return "patch version number";
  case Part::pre: return "pre-release identifier";
  case Part::build: return "build metadata";
  }
  return "";
}

Error err(std::string text) { return make_error(std::move(text)); }
Error unexpected_end(Part p) { return err(std::string("unexpected end of input while parsing ") + part_name(p)); }
Error unexpected_char(Part p, std::string_view rest) {
  return err("unexpected character " + quoted_first_char(rest) + " while parsing " + part_name(p));
}
Error unexpected_after(Part p, std::string_view rest) {
  return err("unexpected character " + quoted_first_char(rest) + " after " + part_name(p));
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ident_char(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}

// A numeric identifier (major, minor or patch) at the start of `text`; advances `text`.
Result<std::uint64_t> numeric(std::string_view &text, Part p) {
  std::size_t len = 0;
  std::uint64_t value = 0;
  while (len < text.size() && is_digit(text[len])) {
    // value is still 0 after a digit only when that digit was 0, so "01" fails while "0" alone
    // passes.
    if (value == 0 && len > 0) return err(std::string("invalid leading zero in ") + part_name(p));
    const std::uint64_t digit = static_cast<std::uint64_t>(text[len] - '0');
    // Checked before multiplying: "18446744073709551615" is accepted, while "18446744073709551616"
    // fails without wrapping.
    if (value > (UINT64_MAX - digit) / 10)
      return err(std::string("value of ") + part_name(p) + " exceeds u64::MAX");
    value = value * 10 + digit;
    ++len;
  }
  // No digit was read at all; end of input and a stray character give different errors.
  if (len == 0) {
    if (text.empty()) return unexpected_end(p);
    return unexpected_char(p, text);
  }
  text.remove_prefix(len);
  return value;
}

Result<void> dot(std::string_view &text, Part p) {
  if (!text.empty() && text[0] == '.') {
    text.remove_prefix(1);
    return {};
  }
  if (text.empty()) return unexpected_end(p);
  return unexpected_after(p, text);
}

// Dot-separated identifiers at the start of `text`; advances `text` past them.
Result<std::string> identifiers(std::string_view &text, Part p) {
  std::size_t accumulated = 0;
  std::size_t segment = 0;
  bool nondigit = false;
  for (;;) {
    const std::size_t at = accumulated + segment;
    const bool end = at >= text.size();
    const char c = end ? '\0' : text[at];
    if (!end && is_ident_char(c)) {
      if (!is_digit(c)) nondigit = true;
      ++segment;
      continue;
    }
    // Two dots in a row, a trailing dot, or nothing after "-" or "+" each leave an empty segment.
    if (segment == 0) return err(std::string("empty identifier segment in ") + part_name(p));
    // Only pre-release segments of two or more digits are tested, so "alpha.01" fails but
    // "alpha.0" and build "+001" pass.
    if (p == Part::pre && segment > 1 && !nondigit && text[accumulated] == '0')
      return err(std::string("invalid leading zero in ") + part_name(p));
    accumulated += segment;
    if (!end && c == '.') {
      accumulated += 1;
      segment = 0;
      nondigit = false;
      continue;
    }
    // Stops at the first character that is neither an identifier character nor a dot: "alpha.1+b"
    // returns "alpha.1" and leaves "+b".
    std::string out(text.substr(0, accumulated));
    text.remove_prefix(accumulated);
    return out;
  }
}

bool all_digits(std::string_view s) {
  for (char c : s)
    if (!is_digit(c)) return false;
  return true;
}

std::string_view next_ident(std::string_view &rest, bool &had) {
  // had turns false once the last identifier has been taken, and later calls give an empty view.
  if (!had) return {};
  const auto dotpos = rest.find('.');
  std::string_view id = rest.substr(0, dotpos);
  if (dotpos == std::string_view::npos) {
    rest = {};
    had = false;
  } else {
    rest.remove_prefix(dotpos + 1);
  }
  return id;
}

std::strong_ordering cmp_text(std::string_view a, std::string_view b) {
  const int c = a.compare(b); // byte order (char_traits<char>::compare works on unsigned bytes)
  return c < 0 ? std::strong_ordering::less : c > 0 ? std::strong_ordering::greater : std::strong_ordering::equal;
}

// Numeric identifiers without leading zeros, of any length: by length, then by digits.
std::strong_ordering cmp_numeric(std::string_view a, std::string_view b) {
  // Valid only without leading zeros, where a longer number is larger: "9" < "10" even though byte
  // order puts "9" above.
  if (a.size() != b.size()) return a.size() <=> b.size();
  return cmp_text(a, b);
}

// Walks two non-empty dot-separated identifier lists pair by pair: two numeric identifiers by
// `numeric`, a numeric one below an alphanumeric one, two alphanumeric ones by bytes; when every
// pair is equal, the shorter list ranks below.
template <class NumericOrder>
std::strong_ordering cmp_identifiers(std::string_view ra, std::string_view rb, NumericOrder numeric) {
  bool ha = true, hb = true;
  for (;;) {
    // When a's side is out of identifiers, the result is equal if b is done too, otherwise a ranks
    // below, so "alpha" < "alpha.1".
    if (!ha) return hb ? std::strong_ordering::less : std::strong_ordering::equal;
    if (!hb) return std::strong_ordering::greater;
    const auto ia = next_ident(ra, ha);
    const auto ib = next_ident(rb, hb);
    const bool na = all_digits(ia), nb = all_digits(ib);
    std::strong_ordering o = std::strong_ordering::equal;
    // Examples: "2" < "11" by numeric order, "1" < "alpha", and "alpha" < "beta" by bytes.
    if (na && nb) o = numeric(ia, ib);
    else if (na) return std::strong_ordering::less;
    else if (nb) return std::strong_ordering::greater;
    else o = cmp_text(ia, ib);
    if (o != 0) return o;
  }
}

std::strong_ordering cmp_pre(const std::string &a, const std::string &b) {
  if (a.empty() && b.empty()) return std::strong_ordering::equal;
  if (a.empty()) return std::strong_ordering::greater; // no pre-release ranks above
  if (b.empty()) return std::strong_ordering::less;
  return cmp_identifiers(a, b, cmp_numeric);
}

std::strong_ordering cmp_build(const std::string &a, const std::string &b) {
  if (a.empty() && b.empty()) return std::strong_ordering::equal;
  if (a.empty()) return std::strong_ordering::less; // no build metadata ranks below any
  if (b.empty()) return std::strong_ordering::greater;
  // Numeric build identifiers may have leading zeros: by value, then more zeros ranks above.
  return cmp_identifiers(a, b, [](std::string_view ia, std::string_view ib) {
    // Leading zeros are stripped to get the value. An all-zero identifier becomes empty, so "0"
    // and "00" tie on value and then differ by length.
    const auto va = ia.substr(std::min(ia.find_first_not_of('0'), ia.size()));
    const auto vb = ib.substr(std::min(ib.find_first_not_of('0'), ib.size()));
    const auto o = cmp_numeric(va, vb);
    // "007" and "7" have equal value, and the longer "007" ranks above.
    return o != 0 ? o : ia.size() <=> ib.size();
  });
}

} // namespace

Result<SemVer> SemVer::parse(std::string_view text) {
  if (text.empty()) return err("empty string, expected a semver version");
  SemVer v;
  auto major = numeric(text, Part::major);
  if (!major) return major.error();
  if (auto r = dot(text, Part::major); !r) return r.error();
  auto minor = numeric(text, Part::minor);
  if (!minor) return minor.error();
  if (auto r = dot(text, Part::minor); !r) return r.error();
  auto patch = numeric(text, Part::patch);
  if (!patch) return patch.error();
  v.major_ = *major;
  v.minor_ = *minor;
  v.patch_ = *patch;
  // last names the final part read, so leftover text is reported after it: "1.2.3-a b" reports a
  // character after the pre-release identifier.
  Part last = Part::patch;
  if (!text.empty() && text[0] == '-') {
    text.remove_prefix(1);
    last = Part::pre;
    auto pre = identifiers(text, Part::pre);
    if (!pre) return pre.error();
    v.pre_ = std::move(*pre);
  }
  if (!text.empty() && text[0] == '+') {
    text.remove_prefix(1);
    last = Part::build;
    auto build = identifiers(text, Part::build);
    if (!build) return build.error();
    v.build_ = std::move(*build);
  }
  if (!text.empty()) return unexpected_after(last, text);
  return v;
}

std::string SemVer::to_string() const {
  std::string out = std::to_string(major_) + "." + std::to_string(minor_) + "." + std::to_string(patch_);
  // Parsed parts are never empty and numbers never have leading zeros, so text accepted by parse
  // is reproduced exactly.
  if (!pre_.empty()) out += "-" + pre_;
  if (!build_.empty()) out += "+" + build_;
  return out;
}

// Ignores build metadata, so "1.0.0+a" and "1.0.0+b" have equal precedence.
std::strong_ordering SemVer::precedence(const SemVer &a, const SemVer &b) {
  if (auto o = a.major_ <=> b.major_; o != 0) return o;
  if (auto o = a.minor_ <=> b.minor_; o != 0) return o;
  if (auto o = a.patch_ <=> b.patch_; o != 0) return o;
  return cmp_pre(a.pre_, b.pre_);
}

std::strong_ordering SemVer::compare(const SemVer &a, const SemVer &b) {
  // Build metadata breaks precedence ties: "1.0.0" < "1.0.0+a" < "1.0.0+b".
  if (auto o = precedence(a, b); o != 0) return o;
  return cmp_build(a.build_, b.build_);
}

} // namespace shell
