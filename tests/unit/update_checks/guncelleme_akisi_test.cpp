/*
 * Drives the update check flow and its background loop on an io_context. The fixture fakes every
 * side effect: search, install, restart, dialogs, waits and the clock. Each answered dialog adds
 * ten seconds to the fake clock and each wait adds its length. A dialog with no queued answer
 * stays open until kapat, leaving its check suspended so tests can start other checks meanwhile.
 * Waits beyond bekleme_siniri throw Dur to end the background loop, and a sink on the library
 * logger collects its records for comparison.
 */
#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <vector>

#include <asio/co_spawn.hpp>
#include <asio/io_context.hpp>
#include <spdlog/sinks/base_sink.h>

#include "lib/guncelleme_akisi.h"
#include "shell/log.h"
#include "shell/runtime.h"

namespace kovrem {
namespace {

using std::chrono::seconds;
using ::testing::ElementsAre;
using ::testing::IsEmpty;

// Fifty years after the clock's epoch, so T0 minus an hour or a few seconds stays far from the
// epoch.
const Zaman T0 = Zaman{} + std::chrono::hours(24 * 365 * 50);
// How long each answered dialog stays open on the fake clock.
constexpr seconds DIYALOG_SURESI{10};

// Collects the records of one logger as "level: text".
class KayitToplayici : public spdlog::sinks::base_sink<std::mutex> {
public:
  std::vector<std::string> kayitlar;

protected:
  // The level name and the payload are copied because the message only views its text for the
  // duration of this call.
  void sink_it_(const spdlog::details::log_msg &m) override {
    kayitlar.push_back(std::string(spdlog::level::to_string_view(m.level).data()) + ": " +
                       std::string(m.payload.data(), m.payload.size()));
  }
  void flush_() override {}
};

struct Dur {}; // ends the background loop in a test

// Offers the given version against an installed 0.1.1, the same as islemler.uygulama_surumu.
shell::updater::UpdateOffer teklif(const std::string &surum) {
  shell::updater::UpdateOffer t;
  t.version = surum;
  t.current_version = "0.1.1";
  return t;
}

class GuncellemeDenetimi : public ::testing::Test {
protected:
  // Routes each operation of islemler to a fake on this fixture. The collector is added to the
  // library logger's sinks here and removed in TearDown, so no later test logs into a destroyed
  // fixture's collector.
  void SetUp() override {
    kayitci = std::make_shared<KayitToplayici>();
    shell::log::target("dunro_kovrem_lib")->sinks().push_back(kayitci);
    islemler.guncelleme_ara = [this] { return sahte_arama(); };
    islemler.indir_ve_kur = [this](shell::updater::UpdateOffer t) { return sahte_kurulum(std::move(t)); };
    islemler.yeniden_baslat = [this] { ++yeniden_baslatma; };
    islemler.diyalog = [this](shell::DialogOptions o) { return sahte_diyalog(std::move(o)); };
    islemler.bekle = [this](seconds s) { return sahte_bekleme(s); };
    islemler.simdi = [this] { return saat; };
    islemler.uygulama_surumu = "0.1.1";
  }
  void TearDown() override {
    auto &sinks = shell::log::target("dunro_kovrem_lib")->sinks();
    std::erase(sinks, kayitci);
  }

  asio::awaitable<DenetimSonucu> sahte_arama() {
    ++arama_sayisi;
    co_return arama_sonucu;
  }
  asio::awaitable<shell::Result<void>> sahte_kurulum(shell::updater::UpdateOffer t) {
    kurulan.push_back(t.version);
    co_return kurulum_sonucu;
  }
  // Answers with the next queued answer, or stays open until kapat().
  asio::awaitable<shell::DialogAnswer> sahte_diyalog(shell::DialogOptions o) {
    diyaloglar.push_back(o);
    // Runs inside await_callback. An answered dialog advances the clock before it answers, so
    // times recorded after the question include its ten seconds. An open dialog parks its
    // completion in acik_diyalog.
    std::function<void(std::function<void(shell::DialogAnswer)>)> ac =
        [this](std::function<void(shell::DialogAnswer)> bitti) {
          if (yanitlar.empty()) {
            acik_diyalog = std::move(bitti);
            return;
          }
          shell::DialogAnswer y = yanitlar.front();
          yanitlar.pop_front();
          saat += DIYALOG_SURESI;
          bitti(y);
        };
    shell::DialogAnswer yanit = co_await shell::await_callback<shell::DialogAnswer>(std::move(ac));
    co_return yanit;
  }
  // The wait past the limit throws before touching the clock. With limit 14, fifteen waits are
  // recorded but only fourteen move saat. The hook gets the count after the clock has moved.
  asio::awaitable<void> sahte_bekleme(seconds s) {
    beklemeler.push_back(s);
    if (beklemeler.size() > bekleme_siniri)
      throw Dur{};
    saat += s;
    if (bekleme_kancasi)
      bekleme_kancasi(beklemeler.size());
    co_return;
  }

  void calistir(asio::awaitable<void> gorev) {
    // The completion handler drops any exception, so Dur or a failure inside a check ends only
    // that task.
    asio::co_spawn(ctx, std::move(gorev), [](std::exception_ptr) {});
    bosalt();
  }
  // Runs what is ready; a task whose dialog stays open stays suspended.
  void bosalt() {
    // restart is needed because the context counts as stopped after a poll runs out of work.
    // Polling until nothing ran also runs work queued by the work just run.
    ctx.restart();
    while (ctx.poll() > 0) {
    }
  }
  void denetle(bool sessiz) { calistir(denetimi_yurut(durum, islemler, sessiz)); }
  // The completion is moved out and cleared before it is called, so a dialog opened by the resumed
  // check can park its own completion.
  void kapat(shell::DialogAnswer yanit) {
    ASSERT_TRUE(acik_diyalog);
    auto bitti = std::move(acik_diyalog);
    acik_diyalog = nullptr;
    saat += DIYALOG_SURESI;
    bitti(yanit);
    bosalt();
  }
  std::vector<std::string> basliklar() const {
    std::vector<std::string> b;
    for (const auto &d : diyaloglar)
      b.push_back(d.title);
    return b;
  }

  asio::io_context ctx;
  Zaman saat = T0;
  // The fixture's shared check state: the last check time, the last postponement and the running
  // flag, all referenced by durum; table tests build their own DenetimDurumu instead.
  KilitliDeger<Zaman> son_denetim;
  KilitliDeger<Erteleme> ertelenen;
  std::atomic<bool> suruyor{false};
  DenetimDurumu durum{son_denetim, ertelenen, suruyor};
  GuncellemeIslemleri islemler;
  std::shared_ptr<KayitToplayici> kayitci;

  // By default the search finds no offer, which counts as up to date.
  DenetimSonucu arama_sonucu = std::optional<shell::updater::UpdateOffer>{};
  shell::Result<void> kurulum_sonucu;
  int arama_sayisi = 0;
  std::vector<std::string> kurulan;
  int yeniden_baslatma = 0;
  std::vector<shell::DialogOptions> diyaloglar;
  std::deque<shell::DialogAnswer> yanitlar;
  std::function<void(shell::DialogAnswer)> acik_diyalog;
  std::vector<seconds> beklemeler;
  std::size_t bekleme_siniri = 100;
  std::function<void(std::size_t)> bekleme_kancasi;
};

enum class Arama { guncel, teklif, hata };

// Each case runs one check on fresh state. Answer 0 is the first button, 1 is "Sonra" and nullopt
// is a dialog closed without a button. The older 0.1.9 postponement shows whether a case replaced
// the record.
TEST_F(GuncellemeDenetimi, OutcomesOfSilentAndReportingChecks) {
  struct Durum {
    const char *ad;
    bool sessiz;
    Arama arama;
    std::vector<shell::DialogAnswer> yanitlar;
    bool kurulum_basarili;
    std::vector<std::string> basliklar;
    std::vector<std::string> kayitlar;
    bool yeniden_baslar;
    bool ertelenir;
  };
  const std::string guncel = "info: güncelleme: güncel (0.1.1)";
  const std::string hata = "warning: güncelleme denetlenemedi: error sending request for url (https://x/)";
  const Durum durumlar[] = {
      {"silent, up to date", true, Arama::guncel, {}, true, {}, {guncel}, false, false},
      {"menu, up to date", false, Arama::guncel, {0}, true, {"Güncel"}, {guncel}, false, false},
      {"silent, check failed", true, Arama::hata, {}, true, {}, {hata}, false, false},
      {"menu, check failed", false, Arama::hata, {0}, true, {"Denetlenemedi"}, {hata}, false, false},
      {"silent, accepted, installed", true, Arama::teklif, {0}, true, {"Yeni sürüm var"}, {}, true, false},
      {"menu, accepted, installed", false, Arama::teklif, {0}, true, {"Yeni sürüm var"}, {}, true, false},
      {"silent, accepted, failed",
       true,
       Arama::teklif,
       {0, 0},
       false,
       {"Yeni sürüm var", "Güncelleme kurulamadı"},
       {},
       false,
       false},
      {"menu, accepted, failed",
       false,
       Arama::teklif,
       {0, std::nullopt},
       false,
       {"Yeni sürüm var", "Güncelleme kurulamadı"},
       {},
       false,
       false},
      {"silent, later", true, Arama::teklif, {1}, true, {"Yeni sürüm var"}, {}, false, true},
      {"menu, later", false, Arama::teklif, {1}, true, {"Yeni sürüm var"}, {}, false, true},
      {"menu, closed", false, Arama::teklif, {std::nullopt}, true, {"Yeni sürüm var"}, {}, false, true},
  };
  for (const Durum &d : durumlar) {
    SCOPED_TRACE(d.ad);
    KilitliDeger<Zaman> son;
    KilitliDeger<Erteleme> erteleme;
    erteleme.yaz(Erteleme{"0.1.9", T0 - seconds(100)}); // an earlier postponement of another version
    std::atomic<bool> bayrak{false};
    DenetimDurumu yeni{son, erteleme, bayrak};
    diyaloglar.clear();
    kayitci->kayitlar.clear();
    kurulan.clear();
    yeniden_baslatma = 0;
    saat = T0;
    yanitlar.assign(d.yanitlar.begin(), d.yanitlar.end());
    if (d.arama == Arama::guncel)
      arama_sonucu = std::optional<shell::updater::UpdateOffer>{};
    else if (d.arama == Arama::teklif)
      arama_sonucu = std::optional{teklif("0.2.0")};
    else
      arama_sonucu = shell::make_error("error sending request for url (https://x/)");
    kurulum_sonucu =
        d.kurulum_basarili ? shell::Result<void>{} : shell::Result<void>{shell::make_error("boom")};

    calistir(denetimi_yurut(yeni, islemler, d.sessiz));

    EXPECT_EQ(basliklar(), d.basliklar);
    EXPECT_EQ(kayitci->kayitlar, d.kayitlar);
    EXPECT_TRUE(yanitlar.empty());
    EXPECT_FALSE(acik_diyalog);
    EXPECT_EQ(yeniden_baslatma, d.yeniden_baslar ? 1 : 0);
    // Installation happens only when the first answer to an offer is 0.
    if (d.arama == Arama::teklif && d.yanitlar.front() == shell::DialogAnswer{0})
      EXPECT_THAT(kurulan, ElementsAre("0.2.0"));
    else
      EXPECT_THAT(kurulan, IsEmpty());
    // The flag stays with a restarting check only.
    EXPECT_EQ(bayrak.load(), d.yeniden_baslar);
    EXPECT_EQ(son.oku(), std::optional{T0}); // counts as the last check however it ended
    ASSERT_TRUE(erteleme.oku());
    if (d.ertelenir) {
      EXPECT_EQ(erteleme.oku()->surum, "0.2.0");
      EXPECT_EQ(erteleme.oku()->zaman, T0 + DIYALOG_SURESI); // taken after the question closed
    } else {
      EXPECT_EQ(erteleme.oku()->surum, "0.1.9");
    }
  }
}

// Three reporting checks run in a row: an offer whose install fails, then up to date, then a
// failed search. Together they give four dialogs in this order.
TEST_F(GuncellemeDenetimi, DialogsCarryTheirTextsLevelsAndButtons) {
  arama_sonucu = std::optional{teklif("0.2.0+7")};
  kurulum_sonucu = shell::make_error("`Download request failed with status: 404 Not Found`");
  yanitlar = {0, 0};
  denetle(false);
  arama_sonucu = std::optional<shell::updater::UpdateOffer>{};
  yanitlar = {0};
  denetle(false);
  arama_sonucu = shell::make_error("error sending request for url (https://x/)");
  yanitlar = {0};
  denetle(false);

  using L = shell::DialogLevel;
  const std::vector<std::string> tamam = {"Tamam"};
  ASSERT_EQ(diyaloglar.size(), 4u);
  struct Beklenen {
    const char *baslik;
    const char *metin;
    L seviye;
    std::vector<std::string> dugmeler;
  };
  const Beklenen beklenen[] = {
      {"Yeni sürüm var",
       "Kovrem 0.2.0+7 hazır. Bu bilgisayarda 0.1.1 kurulu.\n\nİndirilip kurulsun mu? Uygulama kısa bir süre "
       "kapanıp yeniden açılır. Kayıtlarınız sunucuda durduğu için etkilenmez.",
       L::info,
       {"Güncelle", "Sonra"}},
      {"Güncelleme kurulamadı",
       "Güncelleme indirilemedi ya da kurulamadı. Daha sonra yeniden deneyin.\n\n`Download request failed "
       "with "
       "status: 404 Not Found`",
       L::warning, tamam},
      {"Güncel", "Kovrem'in güncel sürümünü kullanıyorsunuz (0.1.1).", L::info, tamam},
      {"Denetlenemedi",
       "Güncelleme sunucusuna ulaşılamadı. İnternet bağlantısını kontrol edip daha sonra yeniden deneyin.",
       L::warning, tamam},
  };
  for (std::size_t i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(diyaloglar[i].title, beklenen[i].baslik);
    EXPECT_EQ(diyaloglar[i].text, beklenen[i].metin);
    EXPECT_EQ(diyaloglar[i].level, beklenen[i].seviye);
    EXPECT_EQ(diyaloglar[i].buttons, beklenen[i].dugmeler);
  }
  // size counts UTF-8 bytes, so each Turkish letter outside ASCII adds two.
  EXPECT_EQ(std::string(beklenen[3].metin).size(), 106u);
}

// The menu "Sonra" is recorded at T0 + 10 s; the silent check 86399 s later falls within the day
// and only logs.
TEST_F(GuncellemeDenetimi, LaterHoldsSilentChecksForADayButNotReportingOnes) {
  arama_sonucu = std::optional{teklif("0.2.0")};
  yanitlar = {1};
  denetle(false); // "Sonra" in a menu check
  const Zaman cevap = T0 + DIYALOG_SURESI;
  ASSERT_EQ(diyaloglar.size(), 1u);

  saat = cevap + seconds(86399);
  denetle(true);
  EXPECT_EQ(diyaloglar.size(), 1u);
  EXPECT_THAT(kayitci->kayitlar, ElementsAre("info: 0.2.0 için 'Sonra' denmişti; bir gün sorulmuyor"));

  // A page or menu check asks at once; a second "Sonra" renews the record.
  yanitlar = {1};
  denetle(false);
  EXPECT_EQ(diyaloglar.size(), 2u);
  // The renewed record takes the second answer's time: that check's start plus the dialog's ten
  // seconds.
  EXPECT_EQ(ertelenen.oku()->zaman, cevap + seconds(86399) + DIYALOG_SURESI);
  // That is 86390 s after the renewed record, still within its day, so the silent check stays
  // quiet.
  saat = cevap + seconds(86400) + seconds(86399); // a day after the first answer, not the second
  denetle(true);
  EXPECT_EQ(diyaloglar.size(), 2u);

  // Another version is asked about at once.
  arama_sonucu = std::optional{teklif("0.3.0")};
  yanitlar = {1};
  // A different version is asked about at once, even by a silent check, and its "Sonra" replaces
  // the record.
  denetle(true);
  EXPECT_EQ(diyaloglar.size(), 3u);
  EXPECT_EQ(ertelenen.oku()->surum, "0.3.0");

  // A day after the answer the silent check asks again.
  saat = ertelenen.oku()->zaman + seconds(86400);
  yanitlar = {1};
  denetle(true);
  EXPECT_EQ(diyaloglar.size(), 4u);
  EXPECT_FALSE(suruyor.load());
}

// After ile throws, the postponement lock is broken. Reads find no record, so every silent check
// asks, and a new "Sonra" cannot be stored.
TEST_F(GuncellemeDenetimi, BrokenPostponementLockLetsSilentChecksAsk) {
  arama_sonucu = std::optional{teklif("0.2.0")};
  yanitlar = {1};
  denetle(true);
  ASSERT_TRUE(ertelenen.oku());
  EXPECT_THROW(ertelenen.ile([](std::optional<Erteleme> &) -> int { throw std::runtime_error("failed"); }),
               std::runtime_error);

  yanitlar = {1, 1};
  denetle(true); // asks although "Sonra" was just said, and cannot record it
  denetle(true);
  EXPECT_EQ(diyaloglar.size(), 3u);
  EXPECT_THAT(kayitci->kayitlar, IsEmpty());
  EXPECT_FALSE(suruyor.load());
}

// The first silent check keeps suruyor set while its dialog is open. The reporting checks then
// only log: they neither search nor update the last check time.
TEST_F(GuncellemeDenetimi, ASecondCheckWhileOneRunsOnlyWritesARecord) {
  arama_sonucu = std::optional{teklif("0.2.0")};
  denetle(true); // its question stays open
  ASSERT_TRUE(acik_diyalog);
  ASSERT_TRUE(suruyor.load());

  saat = T0 + seconds(500);
  denetle(false);
  denetle(false);
  EXPECT_EQ(diyaloglar.size(), 1u);
  EXPECT_EQ(arama_sayisi, 1);
  EXPECT_EQ(son_denetim.oku(), std::optional{T0});
  EXPECT_THAT(kayitci->kayitlar, ElementsAre("info: güncelleme denetimi zaten sürüyor",
                                             "info: güncelleme denetimi zaten sürüyor"));
  EXPECT_TRUE(suruyor.load()); // still the first check's

  // "Sonra" ends the first check, and its end clears the flag.
  kapat(1);
  EXPECT_FALSE(suruyor.load());
  yanitlar = {1};
  denetle(false);
  EXPECT_EQ(diyaloglar.size(), 2u);
}

// Each case ends with a one-button dialog left open. Two reporting checks and the background
// loop's due check six hours later must all be refused until it closes.
TEST_F(GuncellemeDenetimi, WhileAOneButtonDialogIsOpenEveryOtherCheckIsRefused) {
  struct Durum {
    const char *baslik;
    bool sessiz;
    Arama arama;
    std::deque<shell::DialogAnswer> onceki_yanitlar; // answers before the dialog that stays open
  };
  const Durum durumlar[] = {
      {"Güncel", false, Arama::guncel, {}},
      {"Denetlenemedi", false, Arama::hata, {}},
      {"Güncelleme kurulamadı", false, Arama::teklif, {0}},
      {"Güncelleme kurulamadı", true, Arama::teklif, {0}},
  };
  const std::string zaten = "info: güncelleme denetimi zaten sürüyor";
  for (const Durum &d : durumlar) {
    SCOPED_TRACE(std::string(d.baslik) + (d.sessiz ? ", silent" : ", menu"));
    KilitliDeger<Zaman> son;
    KilitliDeger<Erteleme> erteleme;
    std::atomic<bool> bayrak{false};
    DenetimDurumu yeni{son, erteleme, bayrak};
    diyaloglar.clear();
    beklemeler.clear();
    arama_sayisi = 0;
    saat = T0;
    yanitlar = d.onceki_yanitlar;
    arama_sonucu = d.arama == Arama::guncel   ? DenetimSonucu{std::optional<shell::updater::UpdateOffer>{}}
                   : d.arama == Arama::teklif ? DenetimSonucu{std::optional{teklif("0.2.0")}}
                                              : DenetimSonucu{shell::make_error("no network")};
    kurulum_sonucu = shell::make_error("boom");
    calistir(denetimi_yurut(yeni, islemler, d.sessiz));
    ASSERT_TRUE(acik_diyalog);
    ASSERT_EQ(basliklar().back(), d.baslik);
    const std::size_t gosterilen = diyaloglar.size();
    kayitci->kayitlar.clear();

    // The menu and the page start reporting checks; hours later the background task finds a
    // check due and meets the flag: each only writes its record.
    calistir(denetimi_yurut(yeni, islemler, false));
    calistir(denetimi_yurut(yeni, islemler, false));
    // Limit 1 lets the 6 s wait pass and throws at the half-hour wait, so the loop looks once, at
    // T0 + 21606 s, where a check is due.
    saat = T0 + seconds(21600);
    bekleme_siniri = 1;
    calistir(arka_plan_dongusu(yeni, islemler));
    EXPECT_EQ(beklemeler.size(), 2u); // 6 s, then the half-hour wait after its look
    EXPECT_EQ(diyaloglar.size(), gosterilen);
    EXPECT_EQ(arama_sayisi, 1);
    EXPECT_THAT(kayitci->kayitlar, ElementsAre(zaten, zaten, zaten));
    EXPECT_EQ(son.oku(), std::optional{T0});
    EXPECT_TRUE(bayrak.load());

    // Once the dialog is closed, the next check runs.
    kapat(0);
    EXPECT_FALSE(bayrak.load());
    // Two queued answers cover the longest path, an offer followed by its failed install.
    yanitlar = {0, 0};
    calistir(denetimi_yurut(yeni, islemler, false));
    EXPECT_EQ(arama_sayisi, 2);
    EXPECT_FALSE(bayrak.load());
    // Restores the default limit for the next case.
    bekleme_siniri = 100;
  }
}

// No dialog appears, because the search finds no offer and a silent check reports nothing for
// that.
TEST_F(GuncellemeDenetimi, BackgroundLooksEveryHalfHourAndChecksEverySixHours) {
  bekleme_siniri = 14; // 6 s, then 13 half hours: looks at 6 s + k * 1800 s, k = 0..13
  calistir(arka_plan_dongusu(durum, islemler));
  ASSERT_EQ(beklemeler.size(), 15u);
  EXPECT_EQ(beklemeler[0], seconds(6));
  for (std::size_t i = 1; i < beklemeler.size(); ++i)
    EXPECT_EQ(beklemeler[i], seconds(1800));
  EXPECT_EQ(arama_sayisi, 2); // k = 0 and k = 12 (21600 s later)
  EXPECT_EQ(son_denetim.oku(), std::optional{T0 + seconds(6 + 12 * 1800)});
  EXPECT_THAT(diyaloglar, IsEmpty());
}

// The menu check records T0 and its dialog moves the clock to T0 + 10 s, so the look at T0 + 16 s
// is not due. T0 + 21616 s, at k = 12, is the first due look.
TEST_F(GuncellemeDenetimi, AMenuCheckDuringTheFirstWaitPutsTheSilentCheckOff) {
  yanitlar = {0};
  denetle(false);
  bekleme_siniri = 14;
  calistir(arka_plan_dongusu(durum, islemler));
  EXPECT_EQ(arama_sayisi, 2); // the menu check and k = 12 only
}

TEST_F(GuncellemeDenetimi, BackgroundChecksWhenTheClockWentBackOrTheLockBroke) {
  bekleme_siniri = 4;
  // Runs after the second wait moved the clock. Look 1 then sees a time before look 0's check at
  // T0 + 6 s and treats the check as due.
  bekleme_kancasi = [this](std::size_t n) {
    if (n == 2)
      saat = T0 - seconds(3600); // set back before the first check's start
  };
  calistir(arka_plan_dongusu(durum, islemler));
  EXPECT_EQ(arama_sayisi, 2); // looks 0 and 1; look 2 finds look 1's check recent

  arama_sayisi = 0;
  beklemeler.clear();
  bekleme_kancasi = nullptr;
  // With the last-check lock broken, no time can be read, so each of the four looks searches.
  EXPECT_THROW(son_denetim.ile([](std::optional<Zaman> &) -> int { throw std::runtime_error("failed"); }),
               std::runtime_error);
  calistir(arka_plan_dongusu(durum, islemler));
  EXPECT_EQ(arama_sayisi, 4); // every look
}

} // namespace
} // namespace kovrem
