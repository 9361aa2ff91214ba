/*
 * Finds the host of an address, chooses the address a reload returns to, and builds the start-page
 * address that carries it. donus_adresi keeps the current address only when adres_konagi gives
 * exactly the panel host. devam_adresi form-encodes the chosen address into the devam query
 * parameter.
 */
#include "lib/donus_adresi.h"

#include "derleme_ayarlari.h"
#include "lib/baglam.h"

namespace kovrem {

std::optional<std::string_view> adres_konagi(std::string_view adres) {
  // The scheme ends at the first colon. A colon at the start, or a scheme part holding / ? # @ or
  // [, means there is no scheme: "a/b:c" gives nullopt.
  const auto sema_sonu = adres.find(':');
  if (sema_sonu == std::string_view::npos || sema_sonu == 0 ||
      adres.substr(0, sema_sonu).find_first_of("/?#@[") != std::string_view::npos)
    return std::nullopt;
  std::string_view kalan = adres.substr(sema_sonu + 1);
  if (!kalan.starts_with("//"))
    return std::nullopt;
  kalan.remove_prefix(2);
  std::string_view yetki = kalan.substr(0, kalan.find_first_of("/?#"));
  if (const auto at = yetki.rfind('@'); at != std::string_view::npos)
    yetki.remove_prefix(at + 1);
  std::string_view konak;
  if (yetki.starts_with('[')) {
    const auto kapanis = yetki.find(']');
    if (kapanis == std::string_view::npos)
      return std::nullopt;
    konak = yetki.substr(0, kapanis + 1);
  } else {
    konak = yetki.substr(0, yetki.find(':'));
  }
  if (konak.empty())
    return std::nullopt;
  return konak;
}

std::string donus_adresi(std::string_view guncel) {
  // nullopt never equals the panel host, so an address without a host always goes to the panel
  // root.
  if (adres_konagi(guncel) == PANEL_KONAK)
    return std::string(guncel);
  return std::string(PANEL_ADRES);
}

std::string form_kodla(std::string_view metin) {
  static constexpr char ONALTILIK[] = "0123456789ABCDEF";
  std::string sonuc;
  sonuc.reserve(metin.size() * 3);
  for (const char c : metin) {
    // The unsigned cast keeps bytes above 0x7F from becoming negative shifts or indexes: byte 0xC4
    // becomes "%C4".
    const auto b = static_cast<unsigned char>(c);
    if ((b >= 'A' && b <= 'Z') || (b >= 'a' && b <= 'z') || (b >= '0' && b <= '9') || b == '*' || b == '-' ||
        b == '.' || b == '_') {
      sonuc += c;
    } else if (b == ' ') {
      sonuc += '+';
    } else {
      sonuc += '%';
      sonuc += ONALTILIK[b >> 4];
      sonuc += ONALTILIK[b & 0x0F];
    }
  }
  return sonuc;
}

std::string devam_adresi(std::string_view donus) {
  return std::string(BASLANGIC_ADRESI) + "?devam=" + form_kodla(donus);
}

} // namespace kovrem
