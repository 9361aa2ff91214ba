/*
 * Tests the navigation rules. ic_adres_mi decides which addresses load inside the app, and
 * disarida_acilacak_adres decides which go to the system opener and in what form. gezinme_izni and
 * yeni_pencere_istegi combine the two. shell::open_external is defined here to record each target
 * in acilanlar and to answer success or failure according to acma_basarili, so each test sees
 * exactly what was handed outside.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "derleme_ayarlari.h"
#include "lib/gezinme.h"
#include "shell/components.h"

namespace {

// What the opener was asked to open, and how it answers.
std::vector<std::string> acilanlar;
// Read by open_external on each call, and reset to true before every Gezinme test.
bool acma_basarili = true;

std::string panel(const std::string &geri) {
  return std::string(kovrem::PANEL_ADRES) + geri;
}

std::string panel_konak() {
  return std::string(kovrem::PANEL_KONAK);
}

// Only ASCII letters change, which is enough to show that the panel host matches regardless of
// case.
std::string buyuk_harfle(std::string metin) {
  for (char &c : metin)
    if (c >= 'a' && c <= 'z')
      c = static_cast<char>(c - 'a' + 'A');
  return metin;
}

// The fixture clears the shared globals so each test sees only its own opener calls. App holds
// nullptr because the opener defined here never reads it.
class Gezinme : public ::testing::Test {
protected:
  void SetUp() override {
    acilanlar.clear();
    acma_basarili = true;
  }
  shell::App uygulama{nullptr};
};

} // namespace

// The opener stands in for the component: it records the target.
void shell::open_external(const App &, const std::string &target, std::function<void(Result<void>)> done) {
  // The answer comes through done before open_external returns.
  acilanlar.push_back(target);
  if (acma_basarili)
    done({});
  else
    done(make_error("xdg-open failed"));
}

TEST(AdresKurali, TableOfSchemesAndHosts) {
  struct Durum {
    std::string adres;
    bool ic;
  };
  const std::vector<Durum> durumlar = {
      {"kovrem://localhost/index.html", true},
      {"kovrem://localhost/index.html?devam=1", true},
      {"about:blank", true},
      {"about:srcdoc", true},
      {"data:text/html,<p>x</p>", true},
      {"blob:" + panel("abc-123"), true},
      {"http://kovrem.invalid/index.html", true},
      {panel(""), true},
      {panel("siparisler?id=3#ust"), true},
      {"https://" + panel_konak() + ":8443/x", true},
      {"https://kullanici:sifre@" + panel_konak() + "/x", true},
      {buyuk_harfle("https://" + panel_konak() + "/"), true},
      {"http://" + panel_konak() + "/", false},
      {"https://alt." + panel_konak() + "/", false},
      {"https://" + panel_konak() + ".evil.example/", false},
      {"https://evil.example/" + panel_konak(), false},
      {"https://kovrem.invalid/", false},
      // Names that resolve to this machine: a local service never becomes the top document.
      {"http://kovrem.localhost:8080/", false},
      {"http://localhost/", false},
      {"http://127.0.0.1/", false},
      {"mailto:a@example.com", false},
      {"tel:+905551112233", false},
      {"file:///etc/passwd", false},
      {"javascript:alert(1)", false},
      {"ftp://example.com/", false},
      {"", false},
  };
  for (const auto &d : durumlar)
    EXPECT_EQ(kovrem::ic_adres_mi(d.adres), d.ic) << d.adres;
}

// Only http, https, mailto and tel yield a value, in serialized form: scheme and host lowercased,
// a space encoded as %20 and a default port dropped. Anything else gives an empty optional.
TEST(AdresKurali, OnlyWebMailAndTelephoneGoOutsideAsSerialized) {
  EXPECT_EQ(kovrem::disarida_acilacak_adres("HTTPS://Example.COM/a b?q=1#f"),
            "https://example.com/a%20b?q=1#f");
  EXPECT_EQ(kovrem::disarida_acilacak_adres("http://example.com:80/"), "http://example.com/");
  EXPECT_EQ(kovrem::disarida_acilacak_adres("mailto:destek@example.com?subject=Merhaba"),
            "mailto:destek@example.com?subject=Merhaba");
  EXPECT_EQ(kovrem::disarida_acilacak_adres("tel:+905551112233"), "tel:+905551112233");
  for (const char *adres : {"file:///tmp/x", "ftp://example.com/", "sms:+90555", "javascript:void(0)",
                            "about:blank", "data:,x", "kovrem://localhost/index.html", ""})
    EXPECT_FALSE(kovrem::disarida_acilacak_adres(adres)) << adres;
}

// Allowed navigation never reaches the opener.
TEST_F(Gezinme, InAppAddressesLoadAndOpenNothing) {
  EXPECT_TRUE(kovrem::gezinme_izni(uygulama, panel("raporlar")));
  EXPECT_TRUE(kovrem::gezinme_izni(uygulama, "kovrem://localhost/index.html"));
  EXPECT_TRUE(kovrem::gezinme_izni(uygulama, "about:blank"));
  EXPECT_TRUE(acilanlar.empty());
}

// All six are cancelled, but only the web, mail and telephone ones reach the opener, in this
// order. file and javascript are dropped.
TEST_F(Gezinme, OutsideAddressesAreCancelledAndWebMailTelephoneOpened) {
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "https://alt." + panel_konak() + "/"));
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "http://" + panel_konak() + "/"));
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "mailto:a@example.com"));
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "tel:+905551112233"));
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "file:///etc/passwd"));
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "javascript:alert(1)"));
  const std::vector<std::string> beklenen = {"https://alt." + panel_konak() + "/",
                                             "http://" + panel_konak() + "/", "mailto:a@example.com",
                                             "tel:+905551112233"};
  EXPECT_EQ(acilanlar, beklenen);
}

// New windows are denied whatever the target. A panel page still opens outside, while about:blank
// and an empty address open nothing.
TEST_F(Gezinme, NewWindowsAreAlwaysDeniedAndPanelPagesGoOutsideToo) {
  EXPECT_EQ(kovrem::yeni_pencere_istegi(uygulama, panel("fatura/7")), shell::NewWindowResponse::deny);
  EXPECT_EQ(kovrem::yeni_pencere_istegi(uygulama, "about:blank"), shell::NewWindowResponse::deny);
  EXPECT_EQ(kovrem::yeni_pencere_istegi(uygulama, ""), shell::NewWindowResponse::deny);
  EXPECT_EQ(acilanlar, std::vector<std::string>{panel("fatura/7")});
}

// The opener's error does not change the answer: navigation is still cancelled after exactly one
// attempt.
TEST_F(Gezinme, AFailedOpenStillCancels) {
  acma_basarili = false;
  EXPECT_FALSE(kovrem::gezinme_izni(uygulama, "https://example.com/"));
  EXPECT_EQ(acilanlar, std::vector<std::string>{"https://example.com/"});
}
