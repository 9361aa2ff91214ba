/*
 * Parses JSON strictly and describes JSON values for the updater's messages. parse_document
 * rejects a byte-order mark and raw NUL bytes, then runs nlohmann's SAX parser into Builder.
 * Builder assembles the tree itself so it can keep the last of repeated keys, refuse non-finite
 * floats and binary values, and stop at kMaxDepth nesting. describe and format_float turn a value
 * into short text for error messages, with floats written in a fixed decimal or exponent form.
 */
#include "shell/components/updater/json_text.h"

#include "shell/core/escaped_text.h"

#include <charconv>
#include <cmath>
#include <vector>

namespace shell::updater::json_text {
namespace {

using json = nlohmann::json;

// open fails once 127 containers are open, so at most 127 levels of nesting are accepted.
constexpr int kMaxDepth = 128;

// Builds the document from SAX events: repeated keys keep their last value, nesting is bounded.
class Builder {
public:
  json root;
  bool too_deep = false;

  bool null() { place(json(nullptr)); return true; }
  bool boolean(bool v) { place(json(v)); return true; }
  bool number_integer(json::number_integer_t v) { place(json(v)); return true; }
  bool number_unsigned(json::number_unsigned_t v) { place(json(v)); return true; }
  bool number_float(json::number_float_t v, const json::string_t &) {
    // A non-finite number fails the whole parse instead of entering the tree.
    if (!std::isfinite(v)) return false;
    place(json(v));
    return true;
  }
  bool string(json::string_t &v) { place(json(std::move(v))); return true; }
  bool binary(json::binary_t &) { return false; }
  bool start_object(std::size_t) { return open(json::object()); }
  // Only called after a matching open, so the stack is never empty here.
  bool end_object() { stack_.pop_back(); return true; }
  bool start_array(std::size_t) { return open(json::array()); }
  bool end_array() { stack_.pop_back(); return true; }
  // Held until the next value is placed, which always comes right after its key.
  bool key(json::string_t &k) { key_ = std::move(k); return true; }
  bool parse_error(std::size_t, const std::string &, const nlohmann::detail::exception &) { return false; }

private:
  // stack_ keeps pointers into root. They stay valid because only the deepest open container
  // receives values, and nested containers are never appended to while a deeper one is open.
  json *place(json value) {
    if (stack_.empty()) {
      root = std::move(value);
      return &root;
    }
    json &top = *stack_.back();
    if (top.is_array()) {
      top.push_back(std::move(value));
      return &top.back();
    }
    // operator[] reuses an existing member, so {"a":1,"a":2} leaves a = 2.
    json &slot = top[key_];
    slot = std::move(value); // a repeated key keeps its last value
    return &slot;
  }
  bool open(json value) {
    // With 127 entries already open the check reaches 128 and fails, and too_deep records why.
    if (static_cast<int>(stack_.size()) + 1 >= kMaxDepth) {
      too_deep = true;
      return false;
    }
    stack_.push_back(place(std::move(value)));
    return true;
  }

  std::vector<json *> stack_;
  std::string key_;
};

} // namespace

std::optional<json> parse_document(std::string_view text) {
  // A byte-order mark is not JSON (the parser library would skip it).
  if (text.size() >= 3 && static_cast<unsigned char>(text[0]) == 0xEF &&
      static_cast<unsigned char>(text[1]) == 0xBB && static_cast<unsigned char>(text[2]) == 0xBF)
    return std::nullopt;
  // A raw NUL byte is never valid JSON (the parser library would take it as the end of input).
  if (text.find('\0') != std::string_view::npos) return std::nullopt;
  Builder builder;
  bool ok = false;
  try {
    // Strict mode makes text after the first value a parse error; any exception is turned into a
    // failed parse.
    ok = json::sax_parse(text.begin(), text.end(), &builder, json::input_format_t::json, true);
  } catch (const std::exception &) {
    ok = false;
  }
  if (!ok) return std::nullopt;
  return std::move(builder.root);
}

std::string quoted(std::string_view s) { return quoted_text(s); }

// Examples: 100.0 gives "100.0", 1.5 gives "1.5", 0.001 gives "0.001", 1e20 gives "1e20", 1.25e-7
// gives "1.25e-7".
std::string format_float(double v) {
  if (std::isnan(v)) return "NaN";
  if (std::isinf(v)) return v < 0 ? "-inf" : "inf";
  if (v == 0) return std::signbit(v) ? "-0.0" : "0.0";
  char buf[64];
  // to_chars with no precision gives the shortest digits that read back to v, such as "1.25e-07".
  const auto r = std::to_chars(buf, buf + sizeof buf, v, std::chars_format::scientific);
  std::string s(buf, r.ptr);
  std::string out;
  if (s[0] == '-') {
    out = "-";
    s.erase(0, 1);
  }
  const auto epos = s.find('e');
  const int exp = std::stoi(s.substr(epos + 1));
  std::string digits;
  for (char c : s.substr(0, epos))
    if (c != '.') digits += c;
  const int length = static_cast<int>(digits.size());
  const int kk = exp + 1;  // value = 0.DIGITS × 10^kk
  const int k = kk - length;
  // An integer with at most 16 digits: "1e+02" has digits "1" and kk 3, so two zeros and ".0" are
  // appended.
  if (k >= 0 && kk <= 16) {
    out += digits + std::string(static_cast<std::size_t>(k), '0') + ".0";
  } else if (kk > 0 && kk <= 16) {
    out += digits.substr(0, static_cast<std::size_t>(kk)) + "." + digits.substr(static_cast<std::size_t>(kk));
  } else if (kk > -5 && kk <= 0) {
    out += "0." + std::string(static_cast<std::size_t>(-kk), '0') + digits;
  } else if (length == 1) {
    out += digits + "e" + std::to_string(kk - 1);
  } else {
    out += digits.substr(0, 1) + "." + digits.substr(1) + "e" + std::to_string(kk - 1);
  }
  return out;
}

// Examples: 7 gives "integer `7`", 2.5 gives "floating point `2.5`", and an object gives "map".
std::string describe(const json &v) {
  switch (v.type()) {
  case json::value_t::null: return "null";
  case json::value_t::boolean: return std::string("boolean `") + (v.get<bool>() ? "true" : "false") + "`";
  case json::value_t::number_unsigned: return "integer `" + std::to_string(v.get<std::uint64_t>()) + "`";
  case json::value_t::number_integer: return "integer `" + std::to_string(v.get<std::int64_t>()) + "`";
  case json::value_t::number_float: return "floating point `" + format_float(v.get<double>()) + "`";
  case json::value_t::string: return "string " + json_text::quoted(v.get_ref<const std::string &>());
  case json::value_t::array: return "sequence";
  case json::value_t::object: return "map";
  default: return "value";
  }
}

} // namespace shell::updater::json_text
