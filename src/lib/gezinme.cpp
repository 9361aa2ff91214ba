/*
 * Decides which addresses the window may load and hands the others to the system. gezinme_izni
 * allows whatever ic_adres_mi accepts and passes every refused address to disarida_ac. New-window
 * requests always go to disarida_ac and are denied. disarida_ac forwards only tel, http, https and
 * mailto addresses, so any other refused address is dropped without notice.
 */
#include "lib/gezinme.h"

#include "derleme_ayarlari.h"
#include "lib/baglam.h"
#include "shell/components.h"
#include "shell/log.h"
#include "shell/web_url.h"

namespace kovrem {

bool gezinme_izni(shell::App &uygulama, const std::string &adres) {
  const bool izinli = ic_adres_mi(adres);
  if (!izinli)
    disarida_ac(uygulama, adres);
  return izinli;
}

shell::NewWindowResponse yeni_pencere_istegi(shell::App &uygulama, const std::string &adres) {
  disarida_ac(uygulama, adres);
  return shell::NewWindowResponse::deny;
}

bool ic_adres_mi(const std::string &adres) {
  auto url = shell::parse_web_url(adres);
  if (!url)
    return false;
  const std::string &sema = url->scheme;
  // These schemes stay in the window whatever their host.
  if (sema == VARLIK_SEMASI || sema == "about" || sema == "blob" || sema == "data")
    return true;
  // Plain http is allowed only for the asset host and https only for exactly the panel host: https
  // to any other host, or http to the panel host, is refused and opened outside.
  if (sema == "http")
    return url->host && *url->host == VARLIK_KONAGI;
  if (sema == "https")
    return url->host && *url->host == PANEL_KONAK;
  return false;
}

std::optional<std::string> disarida_acilacak_adres(const std::string &adres) {
  auto url = shell::parse_web_url(adres);
  if (!url)
    return std::nullopt;
  const std::string &sema = url->scheme;
  if (sema != "tel" && sema != "http" && sema != "https" && sema != "mailto")
    return std::nullopt;
  // The parsed address is serialized again, so the system gets the parser's form of it rather than
  // the raw text.
  return url->serialize();
}

void disarida_ac(shell::App &uygulama, const std::string &adres) {
  auto acilacak = disarida_acilacak_adres(adres);
  if (!acilacak)
    return;
  // The handler may stay in the foreground as long as the program it started: the outcome is
  // logged when it ends, and the window does not wait for it.
  shell::open_external(uygulama, *acilacak, [adres = *acilacak](shell::Result<void> acildi) {
    auto kayit = shell::log::target("dunro_kovrem_lib");
    if (acildi)
      kayit->info("sistem tarayıcısında açıldı: {}", adres);
    else
      kayit->warn("bağlantı açılamadı {}: {}", adres, acildi.error().text);
  });
}

} // namespace kovrem
