#pragma once
// JSON reading for the updater: a strict SAX reader for response bodies, and the reader's error
// texts ("invalid type: integer `1`, expected a string", "missing field `version`", …).

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace shell::updater::json_text {

// Reads a whole text as one JSON value (RFC 8259): no byte-order mark, no trailing content, valid
// UTF-8 in strings, at most 128 levels of nesting, finite numbers. A key repeated in an object keeps
// its last value. Integers keep their kind (unsigned, negative, or floating point when they do not
// fit 64 bits). Nothing when the text is not such a document.
std::optional<nlohmann::json> parse_document(std::string_view text);

// How an unexpected value is named: "null", "boolean `true`", "integer `5`", "integer `-5`",
// "floating point `1.5`", "string \"a\"", "sequence", "map".
std::string describe(const nlohmann::json &value);

// A text quoted and escaped as a string literal: "a\"b\n".
std::string quoted(std::string_view text);

// A floating-point number in its shortest round-trip form ("1.0", "1.5", "1e300", "-0.0").
std::string format_float(double value);

inline Error invalid_type(const nlohmann::json &value, std::string_view expected) {
  return make_error("invalid type: " + describe(value) + ", expected " + std::string(expected));
}
inline Error invalid_value(const nlohmann::json &value, std::string_view expected) {
  return make_error("invalid value: " + describe(value) + ", expected " + std::string(expected));
}
inline Error missing_field(std::string_view name) {
  return make_error("missing field `" + std::string(name) + "`");
}
inline Error duplicate_field(std::string_view name) {
  return make_error("duplicate field `" + std::string(name) + "`");
}

} // namespace shell::updater::json_text
