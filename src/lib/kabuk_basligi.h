#pragma once
// Request titles: "KOVREM-KABUK:" + request + "|" + time stamp + "|" + old title.

#include <optional>
#include <string>
#include <string_view>

namespace kovrem {

inline constexpr std::string_view KABUK_ONEKI = "KOVREM-KABUK:";

struct KabukBasligi {
  std::string istek;
  std::string eski; // the title to put back
};

// The request and the old title; nothing when the title does not begin with the prefix.
std::optional<KabukBasligi> kabuk_basligini_coz(std::string_view baslik);

// "document.title = <eski as a JSON string>;"
std::string baslik_geri_yukleme_betigi(const std::string &eski);

enum class KabukIstegiTuru { yazdir, tam_ekran, yenile, guncelleme, bilinmeyen };

// Exact, case-sensitive match against the four request names.
KabukIstegiTuru kabuk_istegi_turu(std::string_view istek);

} // namespace kovrem
