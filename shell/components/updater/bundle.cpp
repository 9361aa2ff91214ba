/*
 * Reads string values from an application bundle's Info.plist with libplist, and uses them to
 * check a bundle before it is replaced or accepted. read_plist_string loads the whole file and
 * parses it. It answers only for a string stored under a key of a top-level dictionary. The
 * identifier checks compare CFBundleIdentifier and differ only in their messages: one covers the
 * installed bundle and one covers the incoming bundle. The executable check refuses only a present
 * CFBundleExecutable that is not a bare name.
 */
#include "shell/updater/bundle.h"

#include <fstream>
#include <iterator>
#include <limits>
#include <memory>

#include <plist/plist.h>

namespace shell::updater {
namespace {

// The deleter frees the parsed tree on every return path of read_plist_string.
struct PlistFree {
  void operator()(plist_t node) const { plist_free(node); }
};
using PlistPtr = std::unique_ptr<void, PlistFree>;

} // namespace

std::optional<std::string> read_plist_string(const std::filesystem::path &plist_file, std::string_view key) {
  std::ifstream in(plist_file, std::ios::binary);
  if (!in)
    return std::nullopt;
  const std::string data((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  // plist_from_memory takes a 32-bit length, so larger files are refused rather than truncated by
  // the cast. Empty or failed reads give nullopt.
  if (in.bad() || data.empty() || data.size() > std::numeric_limits<std::uint32_t>::max())
    return std::nullopt;

  plist_t root = nullptr;
  plist_from_memory(data.data(), static_cast<std::uint32_t>(data.size()), &root);
  // The tree is owned before the type checks, so it is also freed when the root is not a
  // dictionary.
  const PlistPtr owner(root);
  if (!root || plist_get_node_type(root) != PLIST_DICT)
    return std::nullopt;

  // The key is copied because a string_view need not be NUL-terminated.
  const plist_t item = plist_dict_get_item(root, std::string(key).c_str());
  if (!item || plist_get_node_type(item) != PLIST_STRING)
    return std::nullopt;
  std::uint64_t length = 0;
  const char *value = plist_get_string_ptr(item, &length);
  if (!value)
    return std::nullopt;
  // The returned length is used rather than looking for a NUL terminator.
  return std::string(value, length);
}

Result<void> check_bundle_identifier(const std::filesystem::path &bundle, std::string_view identifier) {
  const auto found = read_plist_string(bundle / "Contents" / "Info.plist", "CFBundleIdentifier");
  if (found && *found == identifier)
    return {};
  return make_error("Refusing to replace " + bundle.string() +
                    ": it is not an application bundle with the identifier " + std::string(identifier));
}

Result<void> check_new_bundle_identifier(const std::filesystem::path &bundle, std::string_view identifier) {
  const auto found = read_plist_string(bundle / "Contents" / "Info.plist", "CFBundleIdentifier");
  if (found && *found == identifier)
    return {};
  return make_error("Refusing the update: its CFBundleIdentifier " +
                    (found ? "\"" + *found + "\"" : std::string("(none)")) + " is not " +
                    std::string(identifier));
}

// For example, "Kovrem" passes, while "", ".", "..", "MacOS/Kovrem" and "../x" all fail.
bool is_program_name(std::string_view name) {
  return !name.empty() && name != "." && name != ".." && name.find('/') == std::string_view::npos;
}

Result<void> check_bundle_executable(const std::filesystem::path &bundle) {
  const auto name = read_plist_string(bundle / "Contents" / "Info.plist", "CFBundleExecutable");
  // An Info.plist without a CFBundleExecutable string passes this check. Only a name that is
  // present but not a bare name is refused.
  if (!name || is_program_name(*name))
    return {};
  return make_error("Refusing the update: its CFBundleExecutable \"" + *name +
                    "\" does not name a program in Contents/MacOS");
}

} // namespace shell::updater
