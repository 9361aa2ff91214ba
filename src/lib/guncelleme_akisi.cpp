#include "lib/guncelleme_akisi.h"

#include <utility>

#include "lib/guncelleme_zamani.h"
#include "shell/log.h"

// gcc 12 pairs asio's aligned coroutine-frame allocation with the wrong delete when it inlines the
// frame of a long coroutine: a false positive.
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic ignored "-Wmismatched-new-delete"
#endif

namespace kovrem {

namespace {

const char *const KAYIT_HEDEFI = "dunro_kovrem_lib";

// Clears the running flag when the check ends, unless the check handed the process to a restart.
class BayrakTemizleyici {
public:
  explicit BayrakTemizleyici(std::atomic<bool> &bayrak) : bayrak_(&bayrak) {}
  ~BayrakTemizleyici() {
    if (bayrak_)
      bayrak_->store(false);
  }
  BayrakTemizleyici(const BayrakTemizleyici &) = delete;
  BayrakTemizleyici &operator=(const BayrakTemizleyici &) = delete;
  void birak() { bayrak_ = nullptr; }

private:
  std::atomic<bool> *bayrak_;
};

std::string soru_metni(const std::string &yeni, const std::string &kurulu) {
  return "Kovrem " + yeni + " hazır. Bu bilgisayarda " + kurulu +
         " kurulu.\n\nİndirilip kurulsun mu? Uygulama kısa bir süre kapanıp yeniden açılır. Kayıtlarınız "
         "sunucuda durduğu için etkilenmez.";
}

} // namespace

asio::awaitable<void> bilgi_goster(const GuncellemeIslemleri &islemler, std::string mesaj, std::string baslik,
                                   shell::DialogLevel seviye) {
  shell::DialogOptions secenekler{std::move(baslik), std::move(mesaj), seviye, {"Tamam"}};
  asio::awaitable<shell::DialogAnswer> yanit = islemler.diyalog(std::move(secenekler));
  co_await std::move(yanit); // any answer ends it
}

asio::awaitable<void> denetimi_yurut(DenetimDurumu durum, const GuncellemeIslemleri &islemler, bool sessiz) {
  auto kayit = shell::log::target(KAYIT_HEDEFI);

  // One check at a time; the running one owns the flag.
  if (durum.denetim_suruyor.exchange(true)) {
    kayit->info("güncelleme denetimi zaten sürüyor");
    co_return;
  }
  BayrakTemizleyici bayrak(durum.denetim_suruyor);

  // Every check that gets here counts as the last one.
  durum.son_denetim.ile([&islemler](std::optional<Zaman> &deger) { deger = islemler.simdi(); });

  // Ask the updater.
  asio::awaitable<DenetimSonucu> arama = islemler.guncelleme_ara();
  DenetimSonucu sonuc = co_await std::move(arama);

  if (!sonuc) {
    // The check failed.
    kayit->warn("güncelleme denetlenemedi: {}", sonuc.error().text);
    if (sessiz)
      co_return;
    asio::awaitable<void> bilgi = bilgi_goster(
        islemler,
        "Güncelleme sunucusuna ulaşılamadı. İnternet bağlantısını kontrol edip daha sonra yeniden "
        "deneyin.",
        "Denetlenemedi", shell::DialogLevel::warning);
    co_await std::move(bilgi);
    co_return;
  }

  if (!sonuc->has_value()) {
    // Up to date.
    kayit->info("güncelleme: güncel ({})", islemler.uygulama_surumu);
    if (sessiz)
      co_return;
    asio::awaitable<void> bilgi = bilgi_goster(
        islemler, "Kovrem'in güncel sürümünü kullanıyorsunuz (" + islemler.uygulama_surumu + ").", "Güncel",
        shell::DialogLevel::info);
    co_await std::move(bilgi);
    co_return;
  }

  shell::updater::UpdateOffer teklif = std::move(**sonuc);

  // Silent checks leave a postponed version alone for a day; a broken lock lets the question through.
  if (sessiz) {
    std::optional<bool> sor = durum.ertelenen.ile([&](std::optional<Erteleme> &ertelenen) {
      return sorulmali(ertelenen, teklif.version, islemler.simdi());
    });
    if (!sor.value_or(true)) {
      kayit->info("{} için 'Sonra' denmişti; bir gün sorulmuyor", teklif.version);
      co_return;
    }
  }

  // Ask.
  shell::DialogOptions soru{"Yeni sürüm var",
                            soru_metni(teklif.version, teklif.current_version),
                            shell::DialogLevel::info,
                            {"Güncelle", "Sonra"}};
  asio::awaitable<shell::DialogAnswer> soruldu = islemler.diyalog(std::move(soru));
  shell::DialogAnswer yanit = co_await std::move(soruldu);
  if (!(yanit && *yanit == 0)) {
    // Anything but "Güncelle" postpones this version.
    durum.ertelenen.ile([&](std::optional<Erteleme> &ertelenen) {
      ertelenen = Erteleme{teklif.version, islemler.simdi()};
    });
    co_return;
  }

  // Download, verify and install; then restart.
  asio::awaitable<shell::Result<void>> kurulum = islemler.indir_ve_kur(std::move(teklif));
  shell::Result<void> kuruldu = co_await std::move(kurulum);
  if (kuruldu) {
    bayrak.birak(); // the restarted process starts afresh
    islemler.yeniden_baslat();
    co_return;
  }
  asio::awaitable<void> bilgi = bilgi_goster(
      islemler,
      "Güncelleme indirilemedi ya da kurulamadı. Daha sonra yeniden deneyin.\n\n" + kuruldu.error().text,
      "Güncelleme kurulamadı", shell::DialogLevel::warning);
  co_await std::move(bilgi);
}

asio::awaitable<void> arka_plan_dongusu(DenetimDurumu durum, const GuncellemeIslemleri &islemler) {
  asio::awaitable<void> ilk = islemler.bekle(ILK_BEKLEME);
  co_await std::move(ilk);
  for (;;) {
    std::optional<Zaman> son = durum.son_denetim.oku();
    Zaman simdi = islemler.simdi();
    if (denetim_zamani(son, simdi)) {
      asio::awaitable<void> denetim = denetimi_yurut(durum, islemler, true);
      co_await std::move(denetim);
    }
    asio::awaitable<void> ara = islemler.bekle(YOKLAMA_ARALIGI);
    co_await std::move(ara);
  }
}

} // namespace kovrem
