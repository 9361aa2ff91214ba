/*
 * Checks three things: the parser for shell request titles, the builder of the script that
 * restores a page title, and the mapping from request names to request kinds. A title counts only
 * if it starts exactly with the prefix. The text after the prefix splits at its first two bars
 * into the request, an unread time stamp and the old title. The restore script must carry the
 * title as a JSON string literal.
 */
#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "lib/kabuk_basligi.h"

namespace {

using kovrem::KabukIstegiTuru;

// Only the first two bars split the title, so an old title that is itself a request title comes
// back whole.
TEST(KabukBasligi, SplitsRequestAndOldTitle) {
  const struct {
    std::string baslik;
    std::string istek;
    std::string eski;
  } cases[] = {
      {"KOVREM-KABUK:yazdir|1700000000123|Siparişler", "yazdir", "Siparişler"},
      {"KOVREM-KABUK:tam-ekran|1|", "tam-ekran", ""},
      // The old title keeps its own bars, quotes, backslashes and line breaks.
      {"KOVREM-KABUK:yenile|1|a|b||c \"q\" \\ \n", "yenile", "a|b||c \"q\" \\ \n"},
      // The time stamp is not read.
      {"KOVREM-KABUK:yenile|not a number|x", "yenile", "x"},
      {"KOVREM-KABUK:", "", ""},
      {"KOVREM-KABUK:yazdir", "yazdir", ""},
      {"KOVREM-KABUK:yazdir|1700000000123", "yazdir", ""},
      {"KOVREM-KABUK:||eski", "", "eski"},
      // A request title that stood in place when the next request was sent.
      {"KOVREM-KABUK:yazdir|2|KOVREM-KABUK:yazdir|1|Panel", "yazdir", "KOVREM-KABUK:yazdir|1|Panel"},
  };
  for (const auto &c : cases) {
    const auto cozulen = kovrem::kabuk_basligini_coz(c.baslik);
    // ASSERT leaves the test at the first title that fails to parse, so the field checks never
    // read an empty result.
    ASSERT_TRUE(cozulen) << c.baslik;
    EXPECT_EQ(cozulen->istek, c.istek) << c.baslik;
    EXPECT_EQ(cozulen->eski, c.eski) << c.baslik;
  }
}

TEST(KabukBasligi, OtherTitlesAreNoRequest) {
  // The prefix must match in exact case and start at position zero, and the prefix without its
  // colon is no request.
  for (const std::string baslik : {"", "KOVREM-KABUK", "kovrem-kabuk:yazdir|1|x", " KOVREM-KABUK:yazdir|1|x",
                                   "Panel KOVREM-KABUK:yazdir|1|x"})
    EXPECT_FALSE(kovrem::kabuk_basligini_coz(baslik)) << baslik;
}

// Quotes, backslashes and newlines become JSON escapes while "</script>" and the single quote pass
// unchanged; a byte that is not valid UTF-8 yields the empty title rather than an error.
TEST(KabukBasligi, RestoreScriptSetsTheTitleAsAJsonString) {
  EXPECT_EQ(kovrem::baslik_geri_yukleme_betigi("Siparişler | Kovrem"),
            "document.title = \"Siparişler | Kovrem\";");
  EXPECT_EQ(kovrem::baslik_geri_yukleme_betigi(""), "document.title = \"\";");
  EXPECT_EQ(kovrem::baslik_geri_yukleme_betigi("\"</script>\\\n'"),
            "document.title = \"\\\"</script>\\\\\\n'\";");
  // Text that cannot be encoded gives the empty title.
  EXPECT_EQ(kovrem::baslik_geri_yukleme_betigi("a\xff"), "document.title = \"\";");
}

// Only the four lowercase ASCII names map to a kind. Any other case, a dotless ı, a trailing
// space, an underscore, a diacritic, the empty string or a digit gives bilinmeyen.
TEST(KabukBasligi, RequestNamesMatchExactly) {
  const struct {
    const char *istek;
    KabukIstegiTuru tur;
  } cases[] = {
      {"yazdir", KabukIstegiTuru::yazdir},        {"tam-ekran", KabukIstegiTuru::tam_ekran},
      {"yenile", KabukIstegiTuru::yenile},        {"guncelleme", KabukIstegiTuru::guncelleme},
      {"Yazdir", KabukIstegiTuru::bilinmeyen},    {"YAZDIR", KabukIstegiTuru::bilinmeyen},
      {"yazdır", KabukIstegiTuru::bilinmeyen},    {"yazdir ", KabukIstegiTuru::bilinmeyen},
      {"tam_ekran", KabukIstegiTuru::bilinmeyen}, {"güncelleme", KabukIstegiTuru::bilinmeyen},
      {"", KabukIstegiTuru::bilinmeyen},          {"5", KabukIstegiTuru::bilinmeyen},
  };
  for (const auto &c : cases)
    EXPECT_EQ(kovrem::kabuk_istegi_turu(c.istek), c.tur) << c.istek;
}

} // namespace
