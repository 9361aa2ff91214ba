/*
 * Drives menu_olayi with each menu id against an App whose core holds a recording SahtePencere
 * under the label main. Each test checks what the window was told, what was opened outside, what
 * was logged and how many update checks ran. Logs are captured by a ring-buffer sink added to the
 * dunro_kovrem_lib logger for each test and removed afterwards. Update checks run on the core's
 * runtime, so those tests wait on the core's condition variable before reading the counter.
 */
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <optional>

#include <spdlog/pattern_formatter.h>
#include <spdlog/sinks/ringbuffer_sink.h>

#include "derleme_ayarlari.h"
#include "lib/menu.h"
#include "lib/menu_olayi.h"
#include "sahte_uygulama.h"
#include "shell/log.h"

namespace kovrem {
namespace {

using test::SahtePencere;

const std::string KONAK(PANEL_KONAK);
const std::string ADRES(PANEL_ADRES);

class MenuOlayi : public ::testing::Test {
protected:
  void SetUp() override {
    core_ = std::make_shared<shell::detail::AppCore>();
    uygulama_.emplace(core_);
    pencere_ = std::make_shared<SahtePencere>();
    // menu_olayi finds the window under main. NoMainWindow and the last tarayici case clear this
    // map to cover a missing window.
    core_->windows["main"] = pencere_;
    // The pattern keeps only level and message, so records compare as plain strings such as "info
    // tam ekran: açıldı".
    kayitlar_->set_formatter(
        std::make_unique<spdlog::pattern_formatter>("%l %v", spdlog::pattern_time_type::local, ""));
    shell::log::target("dunro_kovrem_lib")->sinks().push_back(kayitlar_);
    // HOME is saved because IndirilenlerOpensTheDownloadsFolderAsText overwrites it.
    if (const char *home = std::getenv("HOME"))
      eski_home_ = home;
  }

  void TearDown() override {
    auto &sinks = shell::log::target("dunro_kovrem_lib")->sinks();
    std::erase(sinks, kayitlar_);
    if (eski_home_)
      ::setenv("HOME", eski_home_->c_str(), 1);
    // Shuts down the runtime that runs queued update checks before the fixture releases its core.
    core_->runtime.shutdown();
  }

  void sec(const std::string &kimlik) { menu_olayi(*uygulama_, kimlik); }
  // Returns at most the 16 records the ring buffer holds.
  std::vector<std::string> kayitlar() const { return kayitlar_->last_formatted(); }

  std::shared_ptr<shell::detail::AppCore> core_;
  std::optional<shell::App> uygulama_;
  std::shared_ptr<SahtePencere> pencere_;
  std::shared_ptr<spdlog::sinks::ringbuffer_sink_mt> kayitlar_ =
      std::make_shared<spdlog::sinks::ringbuffer_sink_mt>(16);
  std::optional<std::string> eski_home_;
};

// yenile never reloads the current page directly: it loads the start page with the current address
// as devam. When the window already shows the start page, the return address is the panel root.
TEST_F(MenuOlayi, YenileGoesThroughTheStartPage) {
  const std::string baslangic = "kovrem://localhost/index.html?devam=";
  pencere_->adres = "https://" + KONAK + ":8443/fatura?no=7&tur=e#ust";
  sec("yenile");
  pencere_->adres = "kovrem://localhost/index.html";
  sec("yenile");
  ASSERT_EQ(pencere_->gidilen.size(), 2u);
  EXPECT_EQ(pencere_->gidilen[0],
            baslangic + "https%3A%2F%2F" + KONAK + "%3A8443%2Ffatura%3Fno%3D7%26tur%3De%23ust");
  EXPECT_EQ(pencere_->gidilen[1], baslangic + "https%3A%2F%2F" + KONAK + "%2F");
  EXPECT_TRUE(kayitlar().empty());
}

TEST_F(MenuOlayi, TamEkranTogglesAndLogs) {
  sec("tam-ekran");
  EXPECT_TRUE(pencere_->tam_ekran);
  sec("tam-ekran");
  EXPECT_FALSE(pencere_->tam_ekran);
  // After two toggles the window is not full screen, so this third choice tries to turn it on. It
  // fails, leaves the state off and logs a warning with the window's error text.
  pencere_->tam_ekran_bozuk = true;
  sec("tam-ekran");
  EXPECT_FALSE(pencere_->tam_ekran);
  EXPECT_EQ(kayitlar(), (std::vector<std::string>{"info tam ekran: açıldı", "info tam ekran: kapandı",
                                                  "warning tam ekran değiştirilemedi: the window is gone"}));
}

TEST_F(MenuOlayi, TarayiciOpensThePanelPageOrTheRoot) {
  const std::string sayfa = "https://" + KONAK + "/stok?ara=kalem#liste";
  pencere_->adres = sayfa;
  sec("tarayici");
  pencere_->adres = "kovrem://localhost/index.html";
  sec("tarayici");
  pencere_->adres = "https://baska.example/" + KONAK;
  sec("tarayici");
  pencere_->adres = "";
  sec("tarayici");
  core_->windows.clear();
  sec("tarayici");
  // Only the panel page itself is opened as is. The start page, a foreign host naming KONAK in its
  // path, an empty address and a missing window all give ADRES, and the window is never navigated.
  EXPECT_EQ(core_->opened, (std::vector<std::string>{sayfa, ADRES, ADRES, ADRES, ADRES}));
  EXPECT_TRUE(pencere_->gidilen.empty());
}

// The folder is HOME followed by /Downloads, handed to the opener as valid UTF-8.
TEST_F(MenuOlayi, IndirilenlerOpensTheDownloadsFolderAsText) {
  ::setenv("HOME", "/ev/kullanıcı", 1);
  sec("indirilenler");
  // Bytes that are not UTF-8: a lone continuation byte, a cut sequence, a surrogate, an overlong.
  ::setenv("HOME",
           "/ev/a\x80"
           "b\xE2\x82"
           "c\xED\xA0\x80"
           "d\xC0\xAF"
           "e\xF0\x9F\x98\x80",
           1);
  sec("indirilenler");
  // In the expected text the lone byte and the cut sequence each become one r, the three-byte
  // sequence becomes three and the two-byte one becomes two. The complete sequence after e passes
  // through unchanged.
  const std::string r = "\xEF\xBF\xBD";
  EXPECT_EQ(core_->opened, (std::vector<std::string>{"/ev/kullanıcı/Downloads",
                                                     "/ev/a" + r + "b" + r + "c" + r + r + r + "d" + r + r +
                                                         "e\xF0\x9F\x98\x80/Downloads"}));
}

TEST_F(MenuOlayi, GuncellemeStartsOneCheck) {
  sec("guncelleme");
  // Waits on core_->lock and changed, as menuden_denetle increments under that lock and then
  // notifies. The 10 second bound turns a hang into a failure.
  std::unique_lock kilit(core_->lock);
  ASSERT_TRUE(
      core_->changed.wait_for(kilit, std::chrono::seconds(10), [&] { return core_->update_checks > 0; }));
  EXPECT_EQ(core_->update_checks, 1);
}

TEST_F(MenuOlayi, OtherIdsDoNothing) {
  pencere_->adres = "https://" + KONAK + "/";
  // Ids are matched exactly. Changed case, surrounding whitespace, underscores, a trailing newline
  // or NUL and non-ASCII look-alikes all do nothing.
  const std::vector<std::string> kimlikler = {"Yenile",
                                              "yenile ",
                                              " tam-ekran",
                                              "tam_ekran",
                                              "TARAYICI",
                                              "indirilenler\n",
                                              std::string("guncelleme\0", 11),
                                              "Güncelleme",
                                              "",
                                              "yazdir",
                                              "tarayıcı"};
  for (const auto &kimlik : kimlikler)
    sec(kimlik);
  EXPECT_TRUE(pencere_->gidilen.empty());
  EXPECT_FALSE(pencere_->tam_ekran);
  EXPECT_TRUE(core_->opened.empty());
  EXPECT_TRUE(kayitlar().empty());
  // The runtime has one worker that runs tasks in order: a check started above would run first.
  sec("guncelleme");
  std::unique_lock kilit(core_->lock);
  ASSERT_TRUE(
      core_->changed.wait_for(kilit, std::chrono::seconds(10), [&] { return core_->update_checks > 0; }));
  // A count of 1 shows that none of the near-miss ids queued a check.
  EXPECT_EQ(core_->update_checks, 1);
}

// Without a main window, yenile and tam-ekran return quietly and log nothing.
TEST_F(MenuOlayi, NoMainWindow) {
  core_->windows.clear();
  sec("yenile");
  sec("tam-ekran");
  EXPECT_TRUE(pencere_->gidilen.empty());
  EXPECT_FALSE(pencere_->tam_ekran);
  EXPECT_TRUE(kayitlar().empty());
}

} // namespace
} // namespace kovrem
