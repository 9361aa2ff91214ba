/*
 * Parses an absolute URL string into a WebUrl, following the URL standard's rules for schemes,
 * hosts, ports, paths, queries and fragments, and serializes a WebUrl back to text. parse_web_url
 * first strips control characters and reads the scheme. It then cuts the fragment and the query
 * off the end, splits off the authority, and sends the host text through parse_host. parse_host
 * hands bracketed text to parse_ipv6, keeps opaque hosts of non-special schemes, and lowercases
 * domains (converting them with GLib's IDNA when they are not ASCII), then sends numeric-looking
 * domains to parse_ipv4. The remaining path goes through parse_path, which resolves dot segments.
 * Every text component is percent-encoded with the in_set rules, and there is no base URL, so
 * relative input fails.
 */
#include "shell/web_url.h"

#include <array>
#include <cstdio>
#include <vector>

#include <glib.h>

namespace shell {
namespace {

// Builds the Error that the Result-returning parsers below pass back as their failure.
Error fail(const char *text) { return make_error(text); }

bool is_alpha(unsigned char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_digit(unsigned char c) { return c >= '0' && c <= '9'; }
bool is_hex(unsigned char c) { return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Precondition: c passed is_hex. Any other byte falls through to the uppercase branch and yields a
// meaningless value.
int hex_value(unsigned char c) {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return c - 'A' + 10;
}
// Folds only ASCII A–Z, so bytes of UTF-8 sequences pass through unchanged.
char lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

std::optional<std::uint16_t> default_port(std::string_view scheme) {
  if (scheme == "http" || scheme == "ws") return 80;
  if (scheme == "https" || scheme == "wss") return 443;
  if (scheme == "ftp") return 21;
  return std::nullopt;
}
// For special schemes a backslash counts as a slash, the query uses the special_query set, and a
// host is required (file excepted).
bool special_scheme(std::string_view s) {
  return s == "http" || s == "https" || s == "ws" || s == "wss" || s == "ftp" || s == "file";
}

// Percent-encode sets of the standard.
enum class Set { c0, fragment, query, special_query, path, userinfo };
// Every control byte below 0x20 and every byte above 0x7E is encoded whatever the set. Each set
// then widens another: query is inside special_query and path, and path is inside userinfo. For
// example, '{' is encoded in a path but not in a query.
bool in_set(unsigned char c, Set set) {
  if (c < 0x20 || c > 0x7E) return true;
  switch (set) {
  case Set::c0: return false;
  case Set::fragment: return c == ' ' || c == '"' || c == '<' || c == '>' || c == '`';
  case Set::query: return c == ' ' || c == '"' || c == '#' || c == '<' || c == '>';
  case Set::special_query: return in_set(c, Set::query) || c == '\'';
  case Set::path: return in_set(c, Set::query) || c == '?' || c == '`' || c == '{' || c == '}';
  case Set::userinfo:
    return in_set(c, Set::path) || c == '/' || c == ':' || c == ';' || c == '=' || c == '@' || c == '[' ||
           c == '\\' || c == ']' || c == '^' || c == '|';
  }
  return false;
}
// Each byte in the set becomes '%' plus two uppercase hex digits, high nibble first. A space
// (0x20) becomes "%20", and the UTF-8 byte 0xC3 becomes "%C3", byte by byte.
void encode_into(std::string &out, std::string_view in, Set set) {
  static const char *hex = "0123456789ABCDEF";
  for (char ch : in) {
    const auto c = static_cast<unsigned char>(ch);
    if (in_set(c, set)) {
      out += '%';
      out += hex[c >> 4];
      out += hex[c & 15];
    } else {
      out += ch;
    }
  }
}
std::string encode(std::string_view in, Set set) {
  std::string out;
  encode_into(out, in, set);
  return out;
}

// A '%' is decoded only when two hex digits follow it, so "%41b" gives "Ab" while "%G1" and a
// trailing "%4" stay literal. Decoded bytes can be anything, including NUL or '%'.
std::string percent_decode(std::string_view in) {
  std::string out;
  for (std::size_t i = 0; i < in.size(); ++i) {
    if (in[i] == '%' && i + 2 < in.size() &&
        is_hex(static_cast<unsigned char>(in[i + 1])) && is_hex(static_cast<unsigned char>(in[i + 2]))) {
      out += static_cast<char>(hex_value(static_cast<unsigned char>(in[i + 1])) * 16 +
                               hex_value(static_cast<unsigned char>(in[i + 2])));
      i += 2;
    } else {
      out += in[i];
    }
  }
  return out;
}

// Bytes that no host may contain. This alone is checked for opaque hosts of non-special schemes.
bool forbidden_host(unsigned char c) {
  switch (c) {
  case 0x00: case '\t': case '\n': case '\r': case ' ': case '#': case '/': case ':': case '<':
  case '>': case '?': case '@': case '[': case '\\': case ']': case '^': case '|':
    return true;
  default:
    return false;
  }
}
// Adds all C0 controls, '%' and DEL. It runs after decoding and IDNA conversion, so a '%' left by
// a malformed escape rejects the domain.
bool forbidden_domain(unsigned char c) { return forbidden_host(c) || c < 0x20 || c == '%' || c == 0x7F; }

// --- IPv4 -------------------------------------------------------------------------------------

// One IPv4 number; nullopt when it is not a number. Values above 2^32 saturate.
std::optional<std::uint64_t> ipv4_number(std::string_view s) {
  // An empty part (as in "1..2") is not a number, so parse_ipv4 fails on it.
  if (s.empty()) return std::nullopt;
  int radix = 10;
  // "0x" selects hex, and a bare "0x" leaves no digits and reads as 0. A leading '0' on two or
  // more characters selects octal, so "010" is 8, while a lone "0" stays decimal.
  if (s.size() >= 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X')) {
    radix = 16;
    s.remove_prefix(2);
  } else if (s.size() >= 2 && s[0] == '0') {
    radix = 8;
    s.remove_prefix(1);
  }
  std::uint64_t value = 0;
  for (char ch : s) {
    const auto c = static_cast<unsigned char>(ch);
    int d;
    if (radix == 16 && is_hex(c)) d = hex_value(c);
    else if (radix == 10 && is_digit(c)) d = c - '0';
    else if (radix == 8 && c >= '0' && c <= '7') d = c - '0';
    else return std::nullopt;
    value = value * static_cast<std::uint64_t>(radix) + static_cast<std::uint64_t>(d);
    // Clamping at 2^40 stops a long digit string from overflowing 64 bits, while the value still
    // exceeds every limit parse_ipv4 checks, the largest being 2^32.
    if (value > (1ull << 40)) value = 1ull << 40;
  }
  return value;
}

// Always returns at least one part. "" gives one empty part, "a..b" gives "a", "", "b", and a
// trailing separator adds a trailing empty part.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const auto at = s.find(sep, start);
    parts.push_back(s.substr(start, at == std::string_view::npos ? std::string_view::npos : at - start));
    if (at == std::string_view::npos) break;
    start = at + 1;
  }
  return parts;
}

// Decides whether a domain must be parsed as IPv4: its last label (ignoring one empty label after
// a final dot) is all decimal digits or "0x" followed only by hex. "example.com" is false, while
// "1.2.3.4." and "foo.0x" are true. "" gives a single empty part and returns false.
bool ends_in_number(std::string_view s) {
  auto parts = split(s, '.');
  if (parts.back().empty()) {
    if (parts.size() == 1) return false;
    parts.pop_back();
  }
  const auto last = parts.back();
  if (!last.empty()) {
    bool digits = true;
    for (char c : last) digits = digits && is_digit(static_cast<unsigned char>(c));
    if (digits) return true;
  }
  if (last.size() >= 2 && last[0] == '0' && (last[1] == 'x' || last[1] == 'X')) {
    for (std::size_t i = 2; i < last.size(); ++i)
      if (!is_hex(static_cast<unsigned char>(last[i]))) return false;
    return true;
  }
  return false;
}

Result<std::string> parse_ipv4(std::string_view s) {
  auto parts = split(s, '.');
  // One trailing dot is allowed. numbers is never empty because split returns at least one part
  // and a part is popped only when there are more.
  if (parts.back().empty() && parts.size() > 1) parts.pop_back();
  if (parts.size() > 4) return fail("invalid IPv4 address");
  std::vector<std::uint64_t> numbers;
  for (auto p : parts) {
    auto n = ipv4_number(p);
    if (!n) return fail("invalid IPv4 address");
    numbers.push_back(*n);
  }
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i)
    if (numbers[i] > 255) return fail("invalid IPv4 address");
  // For n=1 the limit is 2^32, and for n=4 it is 256.
  const std::uint64_t limit = 1ull << (8 * (5 - numbers.size()));
  if (numbers.back() >= limit) return fail("invalid IPv4 address");
  std::uint64_t ipv4 = numbers.back();
  for (std::size_t i = 0; i + 1 < numbers.size(); ++i) ipv4 += numbers[i] << (8 * (3 - i));
  char buf[32];
  std::snprintf(buf, sizeof buf, "%u.%u.%u.%u", static_cast<unsigned>((ipv4 >> 24) & 255),
                static_cast<unsigned>((ipv4 >> 16) & 255), static_cast<unsigned>((ipv4 >> 8) & 255),
                static_cast<unsigned>(ipv4 & 255));
  return std::string(buf);
}

// --- IPv6 -------------------------------------------------------------------------------------

Result<std::string> parse_ipv6(std::string_view in) {
  // Zero-filled, so the pieces skipped by "::" read as 0 without being written.
  std::array<std::uint16_t, 8> address{};
  int piece = 0;
  // The piece index where "::" stands, or -1 when there is none.
  int compress = -1;
  std::size_t p = 0;
  // Yields -1 past the end, so every scan stops without a separate bounds check.
  const auto at = [&](std::size_t i) -> int { return i < in.size() ? static_cast<unsigned char>(in[i]) : -1; };
  const Error bad = make_error("invalid IPv6 address");
  // A leading colon is valid only as "::".
  if (at(p) == ':') {
    if (at(p + 1) != ':') return bad;
    p += 2;
    compress = ++piece;
  }
  while (at(p) != -1) {
    if (piece == 8) return bad;
    // A colon at the start of a piece is the second colon of "::", because the piece before
    // consumed the first. A second "::" fails.
    if (at(p) == ':') {
      if (compress != -1) return bad;
      ++p;
      compress = ++piece;
      continue;
    }
    unsigned value = 0, length = 0;
    // Reads at most four hex digits. A fifth leaves p on a hex digit, which then fails in the
    // final else branch.
    while (length < 4 && at(p) != -1 && is_hex(static_cast<unsigned char>(at(p)))) {
      value = value * 16 + static_cast<unsigned>(hex_value(static_cast<unsigned char>(at(p))));
      ++p;
      ++length;
    }
    if (at(p) == '.') {
      if (length == 0) return bad;
      p -= length;
      if (piece > 6) return bad;
      int numbers_seen = 0;
      while (at(p) != -1) {
        int ipv4_piece = -1;
        if (numbers_seen > 0) {
          if (at(p) == '.' && numbers_seen < 4) ++p;
          else return bad;
        }
        if (at(p) == -1 || !is_digit(static_cast<unsigned char>(at(p)))) return bad;
        // Each number is at most 255 and has no leading zero, so "01" fails because a digit
        // follows a 0. Two numbers fill one piece: "1.2" gives 0x0102.
        while (at(p) != -1 && is_digit(static_cast<unsigned char>(at(p)))) {
          const int number = at(p) - '0';
          if (ipv4_piece == -1) ipv4_piece = number;
          else if (ipv4_piece == 0) return bad;
          else ipv4_piece = ipv4_piece * 10 + number;
          if (ipv4_piece > 255) return bad;
          ++p;
        }
        address[piece] = static_cast<std::uint16_t>(address[piece] * 0x100 + ipv4_piece);
        ++numbers_seen;
        if (numbers_seen == 2 || numbers_seen == 4) ++piece;
      }
      if (numbers_seen != 4) return bad;
      // The IPv4 part must end the address.
      break;
    } else if (at(p) == ':') {
      ++p;
      // A trailing single colon, as in "1::2:", fails.
      if (at(p) == -1) return bad;
    } else if (at(p) != -1) {
      return bad;
    }
    address[piece] = static_cast<std::uint16_t>(value);
    ++piece;
  }
  // Moves the pieces after the "::" to the end. "1::2" leaves pieces 1, 0, 2 with compress 2 and
  // piece 3, and one swap moves 2 into slot 7, giving 1:0:0:0:0:0:0:2.
  if (compress != -1) {
    int swaps = piece - compress;
    piece = 7;
    while (piece != 0 && swaps > 0) {
      std::swap(address[piece], address[compress + swaps - 1]);
      --piece;
      --swaps;
    }
  } else if (piece != 8) {
    return bad;
  }

  // Serialize: the first longest run (2 or more) of zero pieces is compressed.
  int best = -1, best_len = 1;
  // best_len starts at 1, so a lone zero piece is never compressed. The strict '>' keeps the first
  // of equally long runs.
  for (int i = 0; i < 8;) {
    if (address[i] != 0) { ++i; continue; }
    int j = i;
    while (j < 8 && address[j] == 0) ++j;
    if (j - i > best_len) { best = i; best_len = j - i; }
    i = j;
  }
  std::string out = "[";
  bool ignore0 = false;
  for (int i = 0; i < 8; ++i) {
    if (ignore0 && address[i] == 0) continue;
    ignore0 = false;
    if (best == i) {
      // At index 0 this writes "::". Elsewhere the previous piece already wrote a ':', so one more
      // makes "::". [1,0,0,0,0,0,0,2] becomes "[1::2]", and a run reaching the end becomes
      // "[1::]".
      out += i == 0 ? "::" : ":";
      ignore0 = true;
      continue;
    }
    char buf[8];
    // Lowercase hex without leading zeros, so 0x00AB prints as "ab".
    std::snprintf(buf, sizeof buf, "%x", static_cast<unsigned>(address[i]));
    out += buf;
    if (i != 7) out += ':';
  }
  out += ']';
  return out;
}

// --- hosts ------------------------------------------------------------------------------------

Result<std::string> parse_host(std::string_view input, bool special) {
  if (!input.empty() && input[0] == '[') {
    // The size check also rejects a lone "[". The IPv6 result keeps its brackets.
    if (input.back() != ']' || input.size() < 2) return fail("invalid IPv6 address");
    return parse_ipv6(input.substr(1, input.size() - 2));
  }
  // An opaque host is not lowercased or read as an IP address. Only forbidden characters are
  // refused and controls encoded.
  if (!special) {
    for (char c : input)
      if (forbidden_host(static_cast<unsigned char>(c))) return fail("invalid domain character");
    return encode(input, Set::c0);
  }
  // Decoding comes first, so "%41" becomes "A" and then "a".
  const std::string domain = percent_decode(input);
  bool ascii = true;
  for (char c : domain) ascii = ascii && static_cast<unsigned char>(c) < 0x80;
  std::string ascii_domain;
  if (ascii) {
    for (char c : domain) ascii_domain += lower(c);
  } else {
    // Non-ASCII text must be valid UTF-8 and is converted to its ASCII form by GLib's
    // g_hostname_to_ascii, which returns null when it cannot convert the name.
    if (!g_utf8_validate(domain.data(), static_cast<gssize>(domain.size()), nullptr))
      return fail("invalid international domain name");
    gchar *converted = g_hostname_to_ascii(domain.c_str());
    if (!converted) return fail("invalid international domain name");
    for (const char *c = converted; *c; ++c) ascii_domain += lower(*c);
    g_free(converted);
    if (ascii_domain.empty()) return fail("invalid international domain name");
  }
  for (char c : ascii_domain)
    if (forbidden_domain(static_cast<unsigned char>(c))) return fail("invalid domain character");
  if (ends_in_number(ascii_domain)) return parse_ipv4(ascii_domain);
  return ascii_domain;
}

bool single_dot(std::string_view s) { return s == "." || s == "%2e" || s == "%2E"; }
// Matches "..", ".%2e", "%2e." and "%2e%2e", ignoring the case of the escapes.
bool double_dot(std::string_view s) {
  if (s.size() == 2) return s == "..";
  if (s.size() == 4) {
    const std::string l{lower(s[0]), lower(s[1]), lower(s[2]), lower(s[3])};
    return l == ".%2e" || l == "%2e.";
  }
  if (s.size() == 6) {
    std::string l;
    for (char c : s) l += lower(c);
    return l == "%2e%2e";
  }
  return false;
}

// The path after its leading slash (already consumed), as a list of encoded segments.
std::vector<std::string> parse_path(std::string_view rest, bool special) {
  std::vector<std::string> segments;
  std::size_t start = 0;
  for (;;) {
    std::size_t end = start;
    while (end < rest.size() && rest[end] != '/' && !(special && rest[end] == '\\')) ++end;
    const bool last = end >= rest.size();
    const std::string_view buffer = rest.substr(start, end - start);
    // ".." drops the previous segment, doing nothing at the root. As the last segment it leaves an
    // empty one so the path keeps its trailing slash: "a/b/.." becomes "/a/".
    if (double_dot(buffer)) {
      if (!segments.empty()) segments.pop_back();
      if (last) segments.emplace_back();
    } else if (single_dot(buffer)) {
      // "." is dropped, or becomes an empty last segment, so "a/." becomes "/a/".
      if (last) segments.emplace_back();
    } else {
      // Empty segments are kept, so "a//b" stays "/a//b".
      segments.push_back(encode(buffer, Set::path));
    }
    if (last) break;
    start = end + 1;
  }
  return segments;
}

} // namespace

bool WebUrl::is_special() const { return special_scheme(scheme); }

// With a host present, userinfo appears only when a username or password is set, and the port only
// when it is not the scheme's default.
std::string WebUrl::serialize() const {
  std::string out = scheme + ":";
  if (host) {
    out += "//";
    if (!username.empty() || !password.empty()) {
      out += username;
      if (!password.empty()) out += ":" + password;
      out += "@";
    }
    out += *host;
    if (port) out += ":" + std::to_string(*port);
  } else if (path.size() > 1 && path[0] == '/' && path[1] == '/') {
    out += "/.";
  }
  out += path;
  if (query) out += "?" + *query;
  if (fragment) out += "#" + *fragment;
  return out;
}

Result<WebUrl> parse_web_url(std::string_view raw) {
  // Leading and trailing C0 controls and spaces go; tabs and newlines anywhere go.
  while (!raw.empty() && static_cast<unsigned char>(raw.front()) <= 0x20) raw.remove_prefix(1);
  while (!raw.empty() && static_cast<unsigned char>(raw.back()) <= 0x20) raw.remove_suffix(1);
  // Tabs, LFs and CRs are dropped anywhere in the string, not just at the ends.
  std::string input;
  input.reserve(raw.size());
  for (char c : raw)
    if (c != '\t' && c != '\n' && c != '\r') input += c;

  WebUrl url;
  // Scheme.
  std::size_t i = 0;
  // There is no base URL, so anything without a leading letter and a scheme is rejected. The
  // scheme is stored lowercased.
  if (input.empty() || !is_alpha(static_cast<unsigned char>(input[0]))) return fail("relative URL without a base");
  while (i < input.size() && input[i] != ':') {
    const auto c = static_cast<unsigned char>(input[i]);
    if (!(is_alpha(c) || is_digit(c) || c == '+' || c == '-' || c == '.')) return fail("relative URL without a base");
    url.scheme += lower(input[i]);
    ++i;
  }
  // No ':' means no scheme.
  if (i >= input.size()) return fail("relative URL without a base");
  std::string_view rest = std::string_view(input).substr(i + 1);
  const bool special = special_scheme(url.scheme);

  // Fragment and query come off the end first.
  if (const auto hash = rest.find('#'); hash != std::string_view::npos) {
    // The fragment is cut at the first '#' before the query is looked for, so a '?' after the '#'
    // belongs to the fragment.
    url.fragment = encode(rest.substr(hash + 1), Set::fragment);
    rest = rest.substr(0, hash);
  }
  std::optional<std::string_view> raw_query;
  if (const auto q = rest.find('?'); q != std::string_view::npos) {
    raw_query = rest.substr(q + 1);
    rest = rest.substr(0, q);
  }
  // Special schemes also encode the apostrophe in the query.
  if (raw_query) url.query = encode(*raw_query, special ? Set::special_query : Set::query);

  const auto is_slash = [&](char c) { return c == '/' || (special && c == '\\'); };

  bool has_authority = false;
  if (url.scheme == "file") {
    url.host = std::string();
    if (rest.size() >= 2 && is_slash(rest[0]) && is_slash(rest[1])) {
      rest.remove_prefix(2);
      std::size_t end = 0;
      while (end < rest.size() && !is_slash(rest[end])) ++end;
      const auto host_text = rest.substr(0, end);
      rest.remove_prefix(end);
      if (!host_text.empty()) {
        auto host = parse_host(host_text, true);
        if (!host) return host.error();
        url.host = *host == "localhost" ? std::string() : *host;
      }
    }
    has_authority = true;
  } else if (special) {
    while (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
    has_authority = true;
  } else if (rest.size() >= 2 && rest[0] == '/' && rest[1] == '/') {
    rest.remove_prefix(2);
    has_authority = true;
  }

  if (has_authority && url.scheme != "file") {
    std::size_t end = 0;
    while (end < rest.size() && !is_slash(rest[end])) ++end;
    std::string_view authority = rest.substr(0, end);
    rest.remove_prefix(end);
    // The last '@' ends the userinfo, so "a@b@h" gives username "a%40b". The password starts after
    // the first ':' of the userinfo.
    if (const auto atpos = authority.rfind('@'); atpos != std::string_view::npos) {
      const auto userinfo = authority.substr(0, atpos);
      const auto colon = userinfo.find(':');
      url.username = encode(userinfo.substr(0, colon), Set::userinfo);
      if (colon != std::string_view::npos) url.password = encode(userinfo.substr(colon + 1), Set::userinfo);
      authority.remove_prefix(atpos + 1);
      // "user@" with no host after it fails.
      if (authority.empty()) return fail("empty host");
    }
    // Host and port: the port follows the last ":" outside brackets.
    std::size_t colon = std::string_view::npos;
    bool in_brackets = false;
    // The scan stops at the first ':' outside brackets. Everything after it is port text, so
    // "h:1:2" fails on the ':' in "1:2".
    for (std::size_t k = 0; k < authority.size(); ++k) {
      if (authority[k] == '[') in_brackets = true;
      else if (authority[k] == ']') in_brackets = false;
      else if (authority[k] == ':' && !in_brackets) { colon = k; break; }
    }
    const auto host_text = authority.substr(0, colon);
    if (host_text.empty()) {
      if (special) return fail("empty host");
      if (colon != std::string_view::npos || !url.username.empty() || !url.password.empty())
        return fail("empty host");
      url.host = std::string();
    } else {
      auto host = parse_host(host_text, special);
      if (!host) return host.error();
      url.host = std::move(*host);
    }
    if (colon != std::string_view::npos) {
      const auto port_text = authority.substr(colon + 1);
      if (!port_text.empty()) {
        std::uint32_t port = 0;
        for (char c : port_text) {
          if (!is_digit(static_cast<unsigned char>(c))) return fail("invalid port number");
          port = port * 10 + static_cast<std::uint32_t>(c - '0');
          // Checking after each digit stops overflow. Leading zeros are allowed, so "0080" is 80
          // and, for http, is then dropped as the default.
          if (port > 65535) return fail("invalid port number");
        }
        if (default_port(url.scheme) != std::optional<std::uint16_t>(static_cast<std::uint16_t>(port)))
          url.port = static_cast<std::uint16_t>(port);
      }
    }
  }

  if (has_authority || (!rest.empty() && rest[0] == '/')) {
    // A hierarchical path.
    if (!rest.empty() && is_slash(rest[0])) rest.remove_prefix(1);
    else if (rest.empty() && !special) {
      url.path.clear();
      return url;
    }
    for (const auto &segment : parse_path(rest, special)) url.path += "/" + segment;
  } else {
    // An opaque path ("mailto:someone").
    url.path = encode(rest, Set::c0);
  }
  return url;
}

} // namespace shell
