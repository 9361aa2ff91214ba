#pragma once
// Where a reload goes back to, and the start-page address that carries it.

#include <optional>
#include <string>
#include <string_view>

namespace kovrem {

// The host of an address as the web view reports it (already serialized); nullopt when it has none.
std::optional<std::string_view> adres_konagi(std::string_view adres);

// The whole current address when its host is exactly the live panel host, otherwise the panel root.
std::string donus_adresi(std::string_view guncel);

// application/x-www-form-urlencoded text: letters, digits and "*-._" stay, a space becomes "+",
// every other byte is percent-encoded in upper-case hexadecimal.
std::string form_kodla(std::string_view metin);

// The start page with `devam` set to the return address.
std::string devam_adresi(std::string_view donus);

} // namespace kovrem
