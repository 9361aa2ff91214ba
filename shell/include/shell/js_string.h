#pragma once

#include <string>
#include <string_view>

namespace shell {

// The text as a JavaScript string literal, quotes included: JSON escaping with every character
// outside ASCII escaped (U+2028 and U+2029 among them); invalid UTF-8 becomes U+FFFD.
std::string js_string_literal(std::string_view text);

} // namespace shell
