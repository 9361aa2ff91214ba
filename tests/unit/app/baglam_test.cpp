/*
 * Checks the build context and the package description that the production build settings give:
 * the panel host, package texts and version, the configuration fields, the default icon, the asset
 * table and the single updater settings entry.
 */
#include <gtest/gtest.h>

#include "derleme_ayarlari.h"
#include "lib/baglam.h"
#include "shell/acl.h"

namespace kovrem {
namespace {

// The unit tree is built with the production settings; the expected texts are written for them.
TEST(Baglam, BuiltWithTheProductionHost) {
  // The later expected texts name this host, so this assertion fails first when the tree is built
  // with other settings.
  ASSERT_EQ(PANEL_KONAK, "kovrem.dunroyazilim.com");
}

TEST(PaketBilgisi, TextsAndVersion) {
  auto paket = paket_bilgisi();
  ASSERT_TRUE(paket);
  EXPECT_EQ(paket->ad, "Kovrem");
  EXPECT_EQ(paket->surum.to_string(), "0.1.1");
  EXPECT_EQ(paket->yazarlar, "Dunro Yazılım");
  EXPECT_EQ(paket->paket_adi, "dunro-kovrem");
  EXPECT_EQ(paket->aciklama,
            "Kovrem masaüstü uygulaması: kovrem.dunroyazilim.com panelini kendi penceresinde açar");
  // The size counts bytes: the text has 84 characters, and "ü", "ü", "ı" and "ç" take two bytes
  // each in UTF-8, giving 88.
  EXPECT_EQ(paket->aciklama.size(), 88u);
}

TEST(Baglam, BuiltFromLiterals) {
  auto baglam = uretilen_baglam(GOMULU_VARLIKLAR());
  ASSERT_TRUE(baglam);
  const auto &y = baglam->config;
  EXPECT_EQ(y.product_name, "Kovrem");
  EXPECT_EQ(y.version, "0.1.1");
  EXPECT_EQ(y.identifier, UYGULAMA_KIMLIGI);
  EXPECT_EQ(y.frontend_dist, "../ui");
  EXPECT_FALSE(y.security.csp.has_value());
  EXPECT_FALSE(y.security.freeze_prototype);
  EXPECT_FALSE(y.security.asset_protocol);
  EXPECT_EQ(baglam->package.version.to_string(), "0.1.1");
  // "Kovrem masa" is 11 one-byte characters, so the cut ends just before the two-byte "ü".
  EXPECT_EQ(baglam->package.description.substr(0, 11), "Kovrem masa");
  EXPECT_EQ(baglam->default_window_icon.width, 32u);
  EXPECT_EQ(baglam->default_window_icon.height, 32u);
  // 32 × 32 pixels at four RGBA bytes each gives 4096.
  EXPECT_EQ(baglam->default_window_icon.rgba.size(), 4096u);
  ASSERT_TRUE(baglam->authority);
  ASSERT_TRUE(baglam->assets);
  EXPECT_TRUE(baglam->assets->get("/index.html").has_value());

  // The one component settings entry.
  ASSERT_EQ(y.components.size(), 1u);
  const auto &g = y.components.at("updater");
  ASSERT_EQ(g["endpoints"].size(), 1u);
  EXPECT_EQ(g["endpoints"][0], "https://kovrem.dunroyazilim.com/masaustu/latest.json");
  // Only the key's length, 152 characters, is checked, not its text.
  EXPECT_EQ(g["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(g["windows"]["installMode"], "passive");
  // Three members exactly: nothing beyond endpoints, pubkey and windows.
  EXPECT_EQ(g.size(), 3u);
}

TEST(Baglam, StartPageAddress) {
  EXPECT_EQ(BASLANGIC_ADRESI, "kovrem://localhost/index.html");
  EXPECT_EQ(PANEL_ADRES, "https://kovrem.dunroyazilim.com/");
}

} // namespace
} // namespace kovrem
