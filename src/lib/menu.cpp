/*
 * Builds the native menu bar and implements two of its actions: reloading the main window and
 * switching full screen. Standard items use the platform's predefined actions with Turkish labels.
 * Custom items are known only by their id strings; "guncelleme", "yenile" and "tam-ekran" match
 * request names that kabuk_istegi_turu recognizes. The order of the push_back calls is the order
 * of the submenus.
 */
#include "lib/menu.h"

#include "lib/donus_adresi.h"
#include "shell/log.h"

namespace kovrem {

using shell::MenuItem;
using shell::PredefinedItem;

shell::Menu ana_menu() {
  shell::Menu menu;
  // The first submenu holds the application items: about, the update check, hide and quit.
  menu.submenus.push_back({"Kovrem",
                           {
                               MenuItem::standard(PredefinedItem::about, "Kovrem Hakkında"),
                               MenuItem::custom("guncelleme", "Güncellemeleri Denetle\u2026"),
                               MenuItem::separator(),
                               MenuItem::standard(PredefinedItem::hide, "Kovrem'i Gizle"),
                               MenuItem::standard(PredefinedItem::hide_others, "Diğerlerini Gizle"),
                               MenuItem::standard(PredefinedItem::show_all, "Tümünü Göster"),
                               MenuItem::separator(),
                               MenuItem::standard(PredefinedItem::quit, "Kovrem'den Çık"),
                           }});
  menu.submenus.push_back({"Düzen",
                           {
                               MenuItem::standard(PredefinedItem::undo, "Geri Al"),
                               MenuItem::standard(PredefinedItem::redo, "Yinele"),
                               MenuItem::separator(),
                               MenuItem::standard(PredefinedItem::cut, "Kes"),
                               MenuItem::standard(PredefinedItem::copy, "Kopyala"),
                               MenuItem::standard(PredefinedItem::paste, "Yapıştır"),
                               MenuItem::standard(PredefinedItem::select_all, "Tümünü Seç"),
                           }});
  // Reload and full screen are custom items with accelerators, so their actions come through the
  // same ids as page requests.
  menu.submenus.push_back({"Görünüm",
                           {
                               MenuItem::custom("yenile", "Yeniden Yükle", "CmdOrCtrl+R"),
                               MenuItem::separator(),
                               MenuItem::custom("tam-ekran", "Tam Ekran", "Ctrl+Cmd+F"),
                           }});
  menu.submenus.push_back({"Pencere",
                           {
                               MenuItem::standard(PredefinedItem::minimize, "Küçült"),
                               MenuItem::standard(PredefinedItem::maximize, "Büyüt"),
                               MenuItem::separator(),
                               MenuItem::standard(PredefinedItem::close_window, "Pencereyi Kapat"),
                           }});
  // Both help items are custom; their ids, "tarayici" and "indirilenler", are not among the
  // request names kabuk_istegi_turu knows.
  menu.submenus.push_back({"Yardım",
                           {
                               MenuItem::custom("tarayici", "Kovrem'i Tarayıcıda Aç"),
                               MenuItem::custom("indirilenler", "İndirilenler Klasörünü Aç"),
                           }});
  return menu;
}

void yeniden_yukle(shell::App &uygulama) {
  auto pencere = uygulama.window("main");
  // Without a window labelled "main", reload does nothing.
  if (!pencere)
    return;
  // Rather than a plain reload, it navigates to an address derived from the current URL through
  // donus_adresi and devam_adresi. The navigate result is discarded, so a failed navigation goes
  // unreported.
  const std::string adres = devam_adresi(donus_adresi(pencere->url()));
  (void)pencere->navigate(adres);
}

void tam_ekran_degistir(shell::Window &pencere) {
  // The requested state is the opposite of the current one, so every call flips it.
  const bool acilacak = !pencere.is_fullscreen();
  // On failure the state is left as it was and only a warning is logged; on success the new state
  // is logged as info.
  if (auto sonuc = pencere.set_fullscreen(acilacak); !sonuc) {
    shell::log::target("dunro_kovrem_lib")->warn("tam ekran değiştirilemedi: {}", sonuc.error().text);
    return;
  }
  shell::log::target("dunro_kovrem_lib")->info("tam ekran: {}", acilacak ? "açıldı" : "kapandı");
}

} // namespace kovrem
