/*
 * Reads the updater's configuration entry from JSON into Settings, then requires every endpoint to
 * use https unless insecure transport is allowed. Most keys are accepted in camelCase or
 * kebab-case, and the have_ flags reject the same field given under both spellings. Each value is
 * type-checked with json_text errors, and unknown keys are ignored. registration_error_text
 * prefixes a reader error for the component's registration failure.
 */
#include "shell/updater/settings.h"

#include <algorithm>
#include <cctype>

#include "shell/components/updater/json_text.h"
#include "shell/web_url.h"

namespace shell::updater {
namespace {

using json = nlohmann::json;
namespace jt = json_text;

Result<bool> read_bool(const json &v) {
  if (!v.is_boolean()) return jt::invalid_type(v, "a boolean");
  return v.get<bool>();
}

Result<std::string> read_string(const json &v) {
  if (!v.is_string()) return jt::invalid_type(v, "a string");
  return v.get<std::string>();
}

// Each item must be a string that parses as a URL and is stored in serialised form, in order; an
// empty array gives no endpoints.
Result<std::vector<std::string>> read_endpoints(const json &v) {
  if (!v.is_array()) return jt::invalid_type(v, "a sequence");
  std::vector<std::string> out;
  for (const auto &item : v) {
    if (!item.is_string()) return jt::invalid_type(item, "a string representing an URL");
    auto url = parse_web_url(item.get_ref<const std::string &>());
    if (!url) return jt::invalid_value(item, url.error().text);
    out.push_back(url->serialize());
  }
  return out;
}

// Inside the windows object, install mode is matched case-insensitively and stored in one
// spelling: "QUIET" becomes "quiet" and "BasicUI" becomes "basicUi"; other values are rejected,
// quoting the value as written.
Result<WindowsSettings> read_windows(const json &v) {
  if (!v.is_object()) return jt::invalid_type(v, "struct WindowsConfig");
  WindowsSettings w;
  bool have_args = false, have_mode = false;
  for (const auto &[key, value] : v.items()) {
    if (key == "installerArgs" || key == "installer-args") {
      // Object keys are unique after parsing, so a duplicate can only come from the two spellings
      // of one field.
      if (have_args) return jt::duplicate_field("installerArgs");
      have_args = true;
      if (!value.is_array()) return jt::invalid_type(value, "a sequence");
      for (const auto &arg : value) {
        auto s = read_string(arg);
        if (!s) return s.error();
        w.installer_args.push_back(std::move(*s));
      }
    } else if (key == "installMode" || key == "install-mode") {
      if (have_mode) return jt::duplicate_field("installMode");
      have_mode = true;
      auto s = read_string(value);
      if (!s) return s.error();
      std::string lowered = *s;
      std::transform(lowered.begin(), lowered.end(), lowered.begin(),
                     [](unsigned char c) { return static_cast<char>(std::tolower(c)); });
      if (lowered == "basicui") w.install_mode = "basicUi";
      else if (lowered == "quiet") w.install_mode = "quiet";
      else if (lowered == "passive") w.install_mode = "passive";
      else return make_error("unknown update install mode '" + *s + "'");
    }
  }
  return w;
}

} // namespace

Result<Settings> read_settings(const json &entry) {
  if (!entry.is_object()) return jt::invalid_type(entry, "struct Config");
  Settings s;
  bool have_insecure = false, have_certs = false, have_hostnames = false, have_endpoints = false,
       have_pubkey = false, have_windows = false;

  // Members in key order, as the reader meets them.
  for (const auto &[key, value] : entry.items()) {
    // The boolean fields must be JSON booleans, so null is a type error here, unlike windows,
    // where null leaves the defaults.
    if (key == "dangerousInsecureTransportProtocol" || key == "dangerous-insecure-transport-protocol") {
      if (have_insecure) return jt::duplicate_field("dangerousInsecureTransportProtocol");
      have_insecure = true;
      auto b = read_bool(value);
      if (!b) return b.error();
      s.dangerous_insecure_transport_protocol = *b;
    } else if (key == "dangerousAcceptInvalidCerts" || key == "dangerous-accept-invalid-certs") {
      if (have_certs) return jt::duplicate_field("dangerousAcceptInvalidCerts");
      have_certs = true;
      auto b = read_bool(value);
      if (!b) return b.error();
      s.dangerous_accept_invalid_certs = *b;
    } else if (key == "dangerousAcceptInvalidHostnames" || key == "dangerous-accept-invalid-hostnames") {
      if (have_hostnames) return jt::duplicate_field("dangerousAcceptInvalidHostnames");
      have_hostnames = true;
      auto b = read_bool(value);
      if (!b) return b.error();
      s.dangerous_accept_invalid_hostnames = *b;
    } else if (key == "endpoints") {
      // endpoints and pubkey have only one spelling, so they need no duplicate check.
      have_endpoints = true;
      auto e = read_endpoints(value);
      if (!e) return e.error();
      s.endpoints = std::move(*e);
    } else if (key == "pubkey") {
      have_pubkey = true;
      auto p = read_string(value);
      if (!p) return p.error();
      s.pubkey = std::move(*p);
    } else if (key == "windows") {
      have_windows = true;
      if (!value.is_null()) {
        auto w = read_windows(value);
        if (!w) return w.error();
        s.windows = std::move(*w);
      }
    }
  }
  (void)have_endpoints;
  (void)have_windows;
  // Only the presence of pubkey is required; its content is checked only when a signature is
  // verified.
  if (!have_pubkey) return jt::missing_field("pubkey");

  // Endpoints are parsed again from their serialised form, and the scheme must be exactly "https":
  // an "http" endpoint fails unless insecure transport is on.
  if (!s.dangerous_insecure_transport_protocol) {
    for (const auto &endpoint : s.endpoints) {
      auto url = parse_web_url(endpoint);
      if (!url || url->scheme != "https")
        return make_error("The configured updater endpoint must use a secure protocol like `https`.");
    }
  }
  return s;
}

std::string registration_error_text(const std::string &reader_text) {
  return "failed to initialize component `updater`: " + reader_text;
}

} // namespace shell::updater
