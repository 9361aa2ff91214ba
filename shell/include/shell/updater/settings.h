#pragma once
// The updater's settings: the component settings entry "updater" of the configuration.
//
//   {"endpoints": ["https://…/latest.json"], "pubkey": "<base64 Minisign public key>",
//    "windows": {"installMode": "passive"}}
//
// Keys read: "endpoints" (array of absolute URLs, default empty), "pubkey" (string, required),
// "windows" (null or an object with "installMode" and "installerArgs"; read and otherwise unused),
// "dangerousInsecureTransportProtocol", "dangerousAcceptInvalidCerts",
// "dangerousAcceptInvalidHostnames" (booleans, default false; each also accepted in kebab-case).
// Other keys are ignored.

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/result.h"

namespace shell::updater {

struct WindowsSettings {
  std::vector<std::string> installer_args;
  std::string install_mode = "passive"; // "basicUi", "quiet" or "passive"
};

struct Settings {
  // Serialized absolute URLs (so "{{target}}" in a path reads "%7B%7Btarget%7D%7D").
  std::vector<std::string> endpoints;
  std::string pubkey;
  std::optional<WindowsSettings> windows;
  bool dangerous_insecure_transport_protocol = false;
  bool dangerous_accept_invalid_certs = false;
  bool dangerous_accept_invalid_hostnames = false;
};

// The settings reader. Errors carry the reader's text: "missing field `pubkey`", "invalid type:
// integer `1`, expected a string", "invalid value: string \"x\", expected relative URL without a
// base", "unknown update install mode 'x'", or, for an endpoint whose scheme is not exactly
// "https" while insecure transport is not allowed, "The configured updater endpoint must use a
// secure protocol like `https`.".
Result<Settings> read_settings(const nlohmann::json &entry);

// The registration error text: the message naming the settings entry, then the reader's text.
std::string registration_error_text(const std::string &reader_text);

} // namespace shell::updater
