/*
 * Checks that ana_menu builds exactly five enabled submenus, in a fixed order, whose items match a
 * table of Beklenen rows. Each row gives the item kind and, depending on that kind, either the
 * predefined action or the id and accelerator. The loop compares only the fields the kind uses, so
 * filler in the unused fields never matters. Separators are checked by kind alone.
 */
#include <gtest/gtest.h>

#include "lib/menu.h"

namespace kovrem {
namespace {

using Kind = shell::MenuItem::Kind;
using shell::PredefinedItem;

// One expected menu item. predefined is read only for predefined items; id and accelerator are
// read only for custom ones.
struct Beklenen {
  Kind kind;
  PredefinedItem predefined;
  const char *text;
  const char *id;
  const char *accelerator;
};

// Separators carry about and empty strings as filler, since only kind is compared for them.
constexpr Beklenen ayirici() {
  return {Kind::separator, PredefinedItem::about, "", "", ""};
}
constexpr Beklenen hazir(PredefinedItem which, const char *text) {
  return {Kind::predefined, which, text, "", ""};
}
// about here is filler: the custom branch compares id and accelerator, never predefined.
constexpr Beklenen ozel(const char *id, const char *text, const char *accelerator = "") {
  return {Kind::custom, PredefinedItem::about, text, id, accelerator};
}

TEST(AnaMenu, TheFiveSubmenusExactly) {
  const std::vector<std::pair<std::string, std::vector<Beklenen>>> beklenen = {
      {"Kovrem",
       {hazir(PredefinedItem::about, "Kovrem Hakkında"),
        ozel("guncelleme", "Güncellemeleri Denetle\xE2\x80\xA6"), ayirici(),
        hazir(PredefinedItem::hide, "Kovrem'i Gizle"),
        hazir(PredefinedItem::hide_others, "Diğerlerini Gizle"),
        hazir(PredefinedItem::show_all, "Tümünü Göster"), ayirici(),
        hazir(PredefinedItem::quit, "Kovrem'den Çık")}},
      {"Düzen",
       {hazir(PredefinedItem::undo, "Geri Al"), hazir(PredefinedItem::redo, "Yinele"), ayirici(),
        hazir(PredefinedItem::cut, "Kes"), hazir(PredefinedItem::copy, "Kopyala"),
        hazir(PredefinedItem::paste, "Yapıştır"), hazir(PredefinedItem::select_all, "Tümünü Seç")}},
      {"Görünüm",
       {ozel("yenile", "Yeniden Yükle", "CmdOrCtrl+R"), ayirici(),
        ozel("tam-ekran", "Tam Ekran", "Ctrl+Cmd+F")}},
      {"Pencere",
       {hazir(PredefinedItem::minimize, "Küçült"), hazir(PredefinedItem::maximize, "Büyüt"), ayirici(),
        hazir(PredefinedItem::close_window, "Pencereyi Kapat")}},
      {"Yardım",
       {ozel("tarayici", "Kovrem'i Tarayıcıda Aç"), ozel("indirilenler", "İndirilenler Klasörünü Aç")}},
  };

  const shell::Menu menu = ana_menu();
  // ASSERT rather than EXPECT stops the test before the loop can index past a shorter submenus
  // vector.
  ASSERT_EQ(menu.submenus.size(), beklenen.size());
  for (std::size_t s = 0; s < beklenen.size(); ++s) {
    const auto &alt = menu.submenus[s];
    SCOPED_TRACE(beklenen[s].first);
    EXPECT_EQ(alt.text, beklenen[s].first);
    EXPECT_TRUE(alt.enabled);
    // Same guard for the items, so a short submenu fails here instead of being read out of range
    // below.
    ASSERT_EQ(alt.items.size(), beklenen[s].second.size());
    for (std::size_t i = 0; i < alt.items.size(); ++i) {
      const auto &oge = alt.items[i];
      const Beklenen &b = beklenen[s].second[i];
      // Positions count from 1, so the first separator under Kovrem is reported as position 3.
      SCOPED_TRACE("position " + std::to_string(i + 1));
      EXPECT_EQ(oge.kind, b.kind);
      if (b.kind == Kind::separator)
        continue;
      EXPECT_EQ(oge.text, b.text);
      EXPECT_TRUE(oge.enabled);
      if (b.kind == Kind::predefined) {
        EXPECT_EQ(oge.predefined, b.predefined);
      } else {
        EXPECT_EQ(oge.id, b.id);
        EXPECT_EQ(oge.accelerator, b.accelerator);
      }
    }
  }
}

} // namespace
} // namespace kovrem
