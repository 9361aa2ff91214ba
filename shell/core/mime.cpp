/*
 * Maps an asset key to a MIME type by the first listed extension the key ends with, matched
 * case-sensitively; any other key gets application/octet-stream.
 */
#include "shell/assets.h"

namespace shell {

std::string_view mime_type_for(std::string_view key) {
  struct Kind {
    std::string_view extension;
    std::string_view mime_type;
  };
  static constexpr Kind kKinds[] = {
      {".html", "text/html"},
      {".js", "text/javascript"},
      {".svg", "image/svg+xml"},
      {".woff2", "font/woff2"},
  };
  for (const Kind &kind : kKinds) {
    if (key.ends_with(kind.extension))
      return kind.mime_type;
  }
  return "application/octet-stream";
}

} // namespace shell
