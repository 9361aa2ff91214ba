/*
 * Makes a JSON string literal with non-ASCII escaped and invalid UTF-8 replaced.
 */
#include "shell/js_string.h"

#include <nlohmann/json.hpp>

namespace shell {

std::string js_string_literal(std::string_view text) {
  return nlohmann::json(std::string(text)).dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

} // namespace shell
