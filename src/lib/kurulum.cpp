#include "lib/kurulum.h"

#include "lib/baslik_kanali.h"
#include "lib/gezinme.h"
#include "lib/guncelleme_denetimi.h"
#include "lib/indirme.h"
#include "lib/menu.h"
#include "lib/sayfa_betigi.h"
#include "mac/webkit_eki.h"
#include "shell/components.h"

namespace kovrem {

shell::WindowOptions ana_pencere_ayarlari() {
  shell::WindowOptions p;
  p.label = "main";
  p.url = "index.html";
  p.title = "Kovrem";
  p.inner_size = {1400, 900};
  p.min_inner_size = shell::LogicalSize{960, 620};
  p.center = true;
  p.zoom_hotkeys = true;
  return p;
}

shell::Result<void> kurulum(shell::App &uygulama) {
  // 1. The updater component, from its settings entry.
  if (auto guncelleyici = uygulama.register_component(shell::make_updater_component()); !guncelleyici)
    return guncelleyici.error();

  // 2. What the handlers hold.
  shell::App gezinme_icin = uygulama;
  shell::App yeni_pencere_icin = uygulama;
  auto indirme_hedefleri = std::make_shared<IndirmeHedefleri>();

  // 3. The page script.
  std::string betik = sayfa_betigini_doldur();

  // 4. The main window on the start page.
  shell::WindowOptions ayarlar = ana_pencere_ayarlari();
  ayarlar.scripts.push_back(shell::PageScript{std::move(betik), true});
  ayarlar.on_navigation = [gezinme_icin](const std::string &adres) mutable {
    return gezinme_izni(gezinme_icin, adres);
  };
  ayarlar.on_new_window = [yeni_pencere_icin](const std::string &adres) mutable {
    return yeni_pencere_istegi(yeni_pencere_icin, adres);
  };
  ayarlar.on_download = [indirme_hedefleri](shell::Window &pencere, shell::DownloadEvent &olay) {
    return indirme_olayi(pencere, olay, indirme_hedefleri);
  };
  ayarlar.on_title_changed = baslik_degisti;
  // A crashed page comes back the way the user's reload brings it.
  ayarlar.on_web_process_crashed = [](shell::Window &pencere) {
    shell::App uygulama = pencere.app();
    yeniden_yukle(uygulama);
  };
  auto pencere = uygulama.create_window(std::move(ayarlar));
  if (!pencere)
    return pencere.error();

  // 5. Native JavaScript panels and frame printing.
  webkit_eki_uygula(**pencere);

  // 6-7. The native menu, installed as the application menu.
  if (auto kuruldu = uygulama.set_menu(ana_menu()); !kuruldu)
    return kuruldu.error();

  // 8. The background update task, on its own for the life of the process.
  uygulama.runtime().spawn(arka_planda_denetle(uygulama));
  return {};
}

} // namespace kovrem
