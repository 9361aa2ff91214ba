/*
 * Tests the address helpers against the panel host and panel address from the build settings.
 * donus_adresi picks where to return to, adres_konagi extracts the host from an authority, and
 * form_kodla percent-encodes a form value. devam_adresi wraps a return address into the start
 * page's devam parameter. donus_adresi keeps its input only for an http or https address whose
 * host is exactly KONAK; every other input gives ADRES.
 */
#include <gtest/gtest.h>

#include "derleme_ayarlari.h"
#include "lib/donus_adresi.h"

namespace kovrem {
namespace {

const std::string KONAK(PANEL_KONAK);
const std::string ADRES(PANEL_ADRES);

// Port, userinfo, path, query and fragment all survive. KONAK does not count when it appears in a
// path, a query, a userinfo part, a longer host or inside the start page's own devam parameter.
TEST(DonusAdresi, CurrentAddressOnlyOnTheLiveHost) {
  struct Durum {
    std::string guncel;
    std::string beklenen;
  };
  const std::string sayfa = "https://" + KONAK + "/siparis/12?durum=acik&sira=2#satir";
  const std::vector<Durum> durumlar = {
      {sayfa, sayfa},
      {"https://" + KONAK + ":8443/x", "https://" + KONAK + ":8443/x"},
      {"https://kullanici@" + KONAK + "/", "https://kullanici@" + KONAK + "/"},
      {"http://" + KONAK + "/", "http://" + KONAK + "/"},
      {"kovrem://localhost/index.html", ADRES},
      {"kovrem://localhost/index.html?devam=https%3A%2F%2F" + KONAK + "%2F", ADRES},
      {"", ADRES},
      {"about:blank", ADRES},
      {"file:///tmp/" + KONAK, ADRES},
      {"https://" + KONAK + ".baska.example/", ADRES},
      {"https://baska.example/" + KONAK, ADRES},
      {"https://baska.example/?u=https://" + KONAK + "/", ADRES},
      {"https://" + KONAK + "@baska.example/", ADRES},
      {"https://x" + KONAK + "/", ADRES},
      {"https://[::1]/", ADRES},
      {"/" + KONAK + "://" + KONAK + "/", ADRES},
  };
  for (const auto &d : durumlar)
    EXPECT_EQ(donus_adresi(d.guncel), d.beklenen) << d.guncel;
}

// Neither letter case nor a trailing dot is normalized: an uppercase first letter, or KONAK
// followed by a dot, falls back to ADRES.
TEST(DonusAdresi, HostComparedByteForByte) {
  std::string buyuk = KONAK;
  // toupper gets an unsigned char value because passing it a negative char is undefined.
  buyuk[0] = static_cast<char>(std::toupper(static_cast<unsigned char>(buyuk[0])));
  EXPECT_EQ(donus_adresi("https://" + buyuk + "/x"), ADRES);
  EXPECT_EQ(donus_adresi("https://" + KONAK + "./x"), ADRES);
}

// The host excludes the port and userinfo, keeps the IPv6 brackets and stops at ? or #. No
// authority, an empty host or an unclosed bracket yields nullopt.
TEST(AdresKonagi, Authority) {
  EXPECT_EQ(adres_konagi("https://a.example:443/p"), "a.example");
  EXPECT_EQ(adres_konagi("https://u:p@a.example/"), "a.example");
  EXPECT_EQ(adres_konagi("https://[2001:db8::1]:8443/"), "[2001:db8::1]");
  EXPECT_EQ(adres_konagi("https://a.example?x"), "a.example");
  EXPECT_EQ(adres_konagi("https://a.example#x"), "a.example");
  EXPECT_EQ(adres_konagi("mailto:a@b.example"), std::nullopt);
  EXPECT_EQ(adres_konagi("https:///yol"), std::nullopt);
  EXPECT_EQ(adres_konagi("https://[::1/"), std::nullopt);
}

// Only letters, digits and *-._ pass unchanged, and a space becomes +. Every other byte, including
// ~ and each byte of multibyte text, becomes %XX in uppercase hex.
TEST(FormKodla, WhatwgSerializer) {
  EXPECT_EQ(form_kodla("azAZ09*-._"), "azAZ09*-._");
  EXPECT_EQ(form_kodla("a b"), "a+b");
  EXPECT_EQ(form_kodla(":/?=&#+%~!'()"), "%3A%2F%3F%3D%26%23%2B%25%7E%21%27%28%29");
  EXPECT_EQ(form_kodla("ş\x7F"), "%C5%9F%7F");
  // The explicit length keeps the leading NUL byte, where a plain C string would end.
  EXPECT_EQ(form_kodla(std::string_view("\0\xFF", 2)), "%00%FF");
}

TEST(DevamAdresi, StartPageWithTheReturnAddress) {
  // The root address shows only its slashes and colon encoded. In the second case ? = & inside the
  // target are encoded too, so the whole target stays in the one devam parameter.
  EXPECT_EQ(devam_adresi(ADRES), "kovrem://localhost/index.html?devam=https%3A%2F%2F" + KONAK + "%2F");
  EXPECT_EQ(devam_adresi("https://" + KONAK + "/rapor?ay=3&yil=2026"),
            "kovrem://localhost/index.html?devam=https%3A%2F%2F" + KONAK + "%2Frapor%3Fay%3D3%26yil%3D2026");
}

} // namespace
} // namespace kovrem
