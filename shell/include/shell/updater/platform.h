#pragma once
// The platform values of the updater, in one place per platform: the operating-system name (the
// `{{target}}` placeholder), the architecture (`{{arch}}`), the bundle kind (`{{bundle_type}}`) and
// the keys of the release document's "platforms" object, in the order tried.
//
// macOS:  "darwin", keys "darwin-<arch>-app" then "darwin-<arch>".
// Linux:  "linux",  keys "linux-<arch>-app" then "linux-<arch>" (the application ships as an ".app"
//         bundle folder there too), so a Linux build never takes the macOS archive.

#include <string>
#include <vector>

namespace shell::updater {

struct Platform {
  std::string target;              // operating-system name
  std::string arch;                // architecture
  std::string bundle_type;         // bundle kind
  std::vector<std::string> keys;   // platform keys, in the order tried
};

namespace platform_values {
#if defined(__APPLE__)
inline constexpr const char *kTarget = "darwin";
#elif defined(__linux__)
inline constexpr const char *kTarget = "linux";
#else
#error "the updater knows no platform values for this operating system"
#endif

#if defined(__x86_64__) || defined(_M_X64)
inline constexpr const char *kArch = "x86_64";
#elif defined(__aarch64__) || defined(_M_ARM64)
inline constexpr const char *kArch = "aarch64";
#elif defined(__i386__) || defined(_M_IX86)
inline constexpr const char *kArch = "i686";
#elif defined(__arm__)
inline constexpr const char *kArch = "armv7";
#else
#error "the updater knows no platform values for this architecture"
#endif

inline constexpr const char *kBundleType = "app";
} // namespace platform_values

// The values of the platform this program was built for.
inline Platform current_platform() {
  using namespace platform_values;
  const std::string base = std::string(kTarget) + "-" + kArch;
  return Platform{kTarget, kArch, kBundleType, {base + "-" + kBundleType, base}};
}

} // namespace shell::updater
