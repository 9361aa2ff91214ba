/*
 * Parses the request titles the page sets, builds the script that puts the old title back, and
 * maps request names to their kinds.
 */
#include "lib/kabuk_basligi.h"

#include <nlohmann/json.hpp>

namespace kovrem {

std::optional<KabukBasligi> kabuk_basligini_coz(std::string_view baslik) {
  if (baslik.substr(0, KABUK_ONEKI.size()) != KABUK_ONEKI)
    return std::nullopt;
  std::string_view kalan = baslik.substr(KABUK_ONEKI.size());
  KabukBasligi sonuc;
  const auto ilk = kalan.find('|');
  // Without a bar, the whole rest is the request and eski stays empty. For example,
  // "KOVREM-KABUK:yenile|123|Sayfa" gives istek "yenile" and eski "Sayfa".
  sonuc.istek = std::string(kalan.substr(0, ilk));
  if (ilk != std::string_view::npos) {
    // The time stamp between the two bars is not read.
    const auto ikinci = kalan.find('|', ilk + 1);
    if (ikinci != std::string_view::npos)
      sonuc.eski = std::string(kalan.substr(ikinci + 1));
  }
  return sonuc;
}

std::string baslik_geri_yukleme_betigi(const std::string &eski) {
  std::string json;
  try {
    json = nlohmann::json(eski).dump();
  } catch (const nlohmann::json::exception &) {
    json = "\"\"";
  }
  return "document.title = " + json + ";";
}

KabukIstegiTuru kabuk_istegi_turu(std::string_view istek) {
  if (istek == "yazdir")
    return KabukIstegiTuru::yazdir;
  if (istek == "tam-ekran")
    return KabukIstegiTuru::tam_ekran;
  if (istek == "yenile")
    return KabukIstegiTuru::yenile;
  if (istek == "guncelleme")
    return KabukIstegiTuru::guncelleme;
  return KabukIstegiTuru::bilinmeyen;
}

} // namespace kovrem
