/*
 * Renders GeneratedData as the text of a C++ source file: one byte array per compressed asset, a
 * key table pointing at those arrays, a table of script hashes, the icon array, then the accessor
 * functions. Keys and hashes pass through literal(), byte arrays through byte_list().
 */
#include "emit.h"

#include <cstdio>

namespace asset_gen {

namespace {

// A C++ string literal; every byte outside plain printable ASCII as a three-digit octal escape.
std::string literal(const std::string &text) {
  std::string out = "\"";
  for (const unsigned char c : text) {
    if (c >= 0x20 && c < 0x7f && c != '"' && c != '\\' && c != '?') {
      out.push_back(static_cast<char>(c));
    } else {
      // Backslash, three octal digits and the terminating null; an octal escape ends after three
      // digits, so a digit that follows it in the key is never absorbed into the escape.
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", c);
      out += escaped;
    }
  }
  return out + "\"";
}

std::string byte_list(const std::vector<std::uint8_t> &bytes) {
  std::string out;
  for (std::size_t i = 0; i < bytes.size(); ++i) {
    // Sixteen values per line: for 20 bytes a newline comes before byte 0 and byte 16; the
    // trailing comma after the last value is allowed in a braced initialiser.
    out += i % 16 == 0 ? "\n    " : " ";
    out += std::to_string(bytes[i]);
    out += ',';
  }
  return out;
}

} // namespace

std::string emit_source(const GeneratedData &data) {
  std::string out = "// Generated at build time by kovrem_asset_gen from the start-page files and the icon.\n"
                    "#include \"generated/start_page_assets.h\"\n\n"
                    "namespace kovrem::generated {\n\nnamespace {\n\n";
  for (std::size_t i = 0; i < data.assets.size(); ++i) {
    // Stream i is named kStream i, which the table rows below refer to by the same index.
    out += "constexpr std::uint8_t kStream" + std::to_string(i) + "[] = {" +
           byte_list(data.assets[i].stream) + "\n};\n\n";
  }
  out += "constexpr shell::EmbeddedAsset kTable[] = {\n";
  for (std::size_t i = 0; i < data.assets.size(); ++i) {
    out += "    {" + literal(data.assets[i].key) + ", kStream" + std::to_string(i) + "},\n";
  }
  // main stops before emitting when no script hash was found, so this table always has at least
  // one row.
  out += "};\n\nconstexpr shell::CspHash kGlobalHashes[] = {\n";
  for (const std::string &hash : data.script_hashes) {
    out += "    {shell::CspHashKind::script, " + literal(hash) + "},\n";
  }
  // The array bound is the real icon size; returning it as the fixed-extent span declared in the
  // header compiles only when it equals default_window_icon_size.
  out += "};\n\nconstexpr std::array<std::uint8_t, " + std::to_string(data.icon_rgba.size()) + "> kIcon = {" +
         byte_list(data.icon_rgba) + "\n};\n\n} // namespace\n\n";
  out +=
      "std::span<const shell::EmbeddedAsset> start_page_assets() { return kTable; }\n"
      "std::span<const shell::CspHash> global_csp_hashes() { return kGlobalHashes; }\n"
      "std::span<const std::uint8_t, default_window_icon_size> default_window_icon_rgba() { return kIcon; }\n"
      "shell::EmbeddedAssets start_page_asset_table() { return shell::EmbeddedAssets(kTable, kGlobalHashes); "
      "}\n"
      "\n} // namespace kovrem::generated\n";
  return out;
}

} // namespace asset_gen
