/*
 * Assembles the context record the shell is built from: the application configuration, the
 * embedded start-page assets, package metadata, the permission authority and a default window
 * icon. uretilen_baglam calls yapilandirma, then paket_bilgisi, then yetki_otoritesi, and returns
 * the first failure it meets, so a record comes back only when the version parses and the
 * authority is built. The window-state settings are left at the component's defaults.
 */
#include "lib/baglam.h"

#include "generated/start_page_assets.h"
#include "lib/yetki_tablosu.h"

namespace kovrem {

namespace {

constexpr std::string_view YAZARLAR = "Dunro Yazılım";
constexpr std::string_view ACIKLAMA_BASI = "Kovrem masaüstü uygulaması: ";
constexpr std::string_view ACIKLAMA_SONU = " panelini kendi penceresinde açar";
constexpr std::string_view PAKET_ADI = "dunro-kovrem";

// Joins the fixed prefix, the panel host from the build settings and the suffix into the package
// description.
std::string aciklama_metni() {
  return std::string(ACIKLAMA_BASI) + std::string(PANEL_KONAK) + std::string(ACIKLAMA_SONU);
}

} // namespace

std::shared_ptr<const shell::Assets> GOMULU_VARLIKLAR() {
  return std::make_shared<shell::EmbeddedAssets>(kovrem::generated::start_page_asset_table());
}

Yapilandirma yapilandirma() {
  Yapilandirma y;
  y.product_name = "Kovrem";
  y.version = std::string(SURUM);
  y.identifier = std::string(UYGULAMA_KIMLIGI);
  y.frontend_dist = "../ui";
  y.bundle_icons = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png", "icons/icon.icns",
                    "icons/icon.ico"};
  // The updater gets a single endpoint and the public key from the build settings, and its
  // "windows" member sets installMode to passive.
  y.components["updater"] = nlohmann::json{
      {"endpoints", nlohmann::json::array({std::string(GUNCELLEME_UC_NOKTASI)})},
      {"pubkey", std::string(GUNCELLEME_PUBKEY)},
      {"windows", nlohmann::json{{"installMode", "passive"}}},
  };
  return y;
}

shell::Result<PaketBilgisi> paket_bilgisi() {
  auto surum = shell::SemVer::parse(SURUM);
  if (!surum)
    return surum.error();
  // PaketBilgisi holds string_views, so the description needs storage that outlives the returned
  // value; the static is built on the first call and kept after that.
  static const std::string aciklama = aciklama_metni();
  return PaketBilgisi{"Kovrem", *surum, YAZARLAR, aciklama, PAKET_ADI};
}

shell::Result<Baglam> uretilen_baglam(std::shared_ptr<const shell::Assets> varliklar) {
  Baglam b;
  b.config = yapilandirma();
  b.assets = std::move(varliklar);
  auto paket = paket_bilgisi();
  if (!paket)
    return paket.error();
  // The views from PaketBilgisi are copied into owned strings here, so the context does not depend
  // on where they point.
  b.package = shell::PackageInfo{paket->ad, paket->surum, std::string(paket->yazarlar),
                                 std::string(paket->aciklama), std::string(paket->paket_adi)};
  auto otorite = yetki_otoritesi();
  if (!otorite)
    return otorite.error();
  b.authority = *otorite;
  auto simge = kovrem::generated::default_window_icon_rgba();
  // The generated RGBA bytes are handed over as an icon 32 pixels wide and 32 high.
  b.default_window_icon = shell::Icon{simge, 32, 32};
  return b;
}

shell::window_state::WindowStateSettings pencere_durumu_ayarlari() {
  shell::window_state::WindowStateSettings ayarlar; // all six kinds, default file, no lists
  return ayarlar;
}

} // namespace kovrem
