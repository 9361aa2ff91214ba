#pragma once
// The page script injected into the main window's pages.

#include <string>
#include <string_view>

namespace kovrem {

// The template with its placeholders "__HOST__", "__SURUM__" and "__YENILE_TUSU__".
extern const std::string_view SAYFA_BETIGI;

// The template with its placeholders replaced, in order, by the panel host, the version and "false".
std::string sayfa_betigini_doldur();

// The same with the given host and version, each written as the content of a JSON string.
std::string sayfa_betigini_doldur(std::string_view konak, std::string_view surum);

} // namespace kovrem
