#pragma once
// Absolute URLs parsed and serialized the way the WHATWG URL Standard does (no base URL): scheme
// and host lower-case, IDNA through GLib, IPv4/IPv6 hosts normalized, default ports dropped, dot
// segments removed, and the standard's percent-encode sets applied (so "{" in a path becomes
// "%7B" while a query keeps it). The updater reads its endpoints and archive addresses with it.
//
// Error texts: "relative URL without a base", "empty host", "invalid port number",
// "invalid IPv4 address", "invalid IPv6 address", "invalid domain character",
// "invalid international domain name".

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "shell/result.h"

namespace shell {

struct WebUrl {
  std::string scheme;              // lower-case, without ":"
  std::string username;            // percent-encoded
  std::string password;            // percent-encoded
  std::optional<std::string> host; // serialized host; absent for "mailto:x" and the like
  std::optional<std::uint16_t> port; // absent when not given or the scheme's default
  std::string path;                // serialized path ("/a/b", or an opaque path)
  std::optional<std::string> query;    // without "?"
  std::optional<std::string> fragment; // without "#"

  // The URL's text (the standard's URL serializer).
  std::string serialize() const;
  bool is_special() const;
};

Result<WebUrl> parse_web_url(std::string_view input);

} // namespace shell
