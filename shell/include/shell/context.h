#pragma once
// The build-time record an application hands to the shell: configuration, package identity,
// icons, embedded assets and command permissions.

#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "shell/semver.h"

namespace shell {

class Assets;
namespace acl {
class Authority;
}

struct SecurityConfig {
  std::optional<std::string> csp;     // content-security policy for local pages; none = no header
  std::optional<std::string> dev_csp; // the same while developing
  bool dangerous_disable_asset_csp_modification = false;
  std::map<std::string, std::string> headers; // extra response headers for local pages
  std::vector<std::string> capabilities;      // capability identifiers (empty: use the permission list)
  bool isolation_pattern = false;             // false: plain bridge
  bool freeze_prototype = false;
  bool asset_protocol = false;
};

struct AppConfig {
  std::string product_name;
  std::string version;
  std::string identifier;
  std::optional<std::string> main_binary_name;
  std::string frontend_dist; // relative to the configuration folder
  bool with_global_api = false;
  bool macos_private_api = false;
  bool linux_app_id = false;
  SecurityConfig security;
  std::vector<std::string> bundle_icons;
  bool bundle_active = true;
  std::string bundle_targets = "all";
  // Component settings by component name.
  std::map<std::string, nlohmann::json> components;
};

struct PackageInfo {
  std::string name;
  SemVer version;
  std::string authors;
  std::string description;
  std::string crate_name;
};

struct Icon {
  std::span<const std::uint8_t> rgba; // straight alpha, rows top to bottom
  std::uint32_t width = 0;
  std::uint32_t height = 0;
};

struct Context {
  AppConfig config;
  PackageInfo package;
  Icon default_window_icon;
  std::optional<Icon> app_icon;
  std::shared_ptr<const Assets> assets;
  std::shared_ptr<acl::Authority> authority;
  std::vector<std::string> component_page_scripts;
};

} // namespace shell
