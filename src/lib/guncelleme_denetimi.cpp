/*
 * Connects the update flow's operations to the running application. Each public entry point builds
 * a GuncellemeIslemleri whose members call the shell's updater, message dialogs, runtime sleep and
 * the system clock. It then awaits the check or the background loop on the process-wide state from
 * surec_durumu. Blocking updater work goes through bekleterek, which runs it on the runtime's
 * blocking pool and turns an exception into an error result. Callback-style dialogs become
 * awaitables through diyalog_bekle.
 */
#include "lib/guncelleme_denetimi.h"

#include <exception>
#include <functional>
#include <optional>
#include <utility>

#include "lib/guncelleme_akisi.h"
#include "lib/guncelleme_durumu.h"
#include "shell/components.h"

namespace kovrem {

namespace {

// Runs `is` on the blocking pool; an exception it throws becomes the task's error.
template <class T> asio::awaitable<T> bekleterek(shell::App uygulama, std::function<std::optional<T>()> is) {
  std::optional<T> sonuc;
  std::optional<shell::Error> hata;
  try {
    // Only this await is inside the try, so only a failure of the blocking work becomes an error;
    // the result is returned after the try block.
    sonuc = co_await uygulama.runtime().blocking(std::move(is));
  } catch (const std::exception &e) {
    // The exception's what() text becomes the error message; throws not derived from
    // std::exception are not caught here.
    hata = shell::make_error(e.what());
  }
  if (hata)
    co_return std::move(*hata);
  co_return std::move(*sonuc);
}

asio::awaitable<DenetimSonucu> guncelleme_ara(shell::App uygulama) {
  return bekleterek<DenetimSonucu>(
      uygulama, [uygulama]() -> std::optional<DenetimSonucu> { return shell::check_for_update(uygulama); });
}

asio::awaitable<shell::Result<void>> indir_ve_kur(shell::App uygulama, shell::updater::UpdateOffer teklif) {
  return bekleterek<shell::Result<void>>(
      uygulama, [uygulama, teklif = std::move(teklif)]() -> std::optional<shell::Result<void>> {
        return shell::download_and_install_update(uygulama, teklif);
      });
}

asio::awaitable<shell::DialogAnswer> diyalog_bekle(shell::App uygulama, shell::DialogOptions secenekler) {
  std::function<void(std::function<void(shell::DialogAnswer)>)> goster =
      [uygulama, secenekler = std::move(secenekler)](std::function<void(shell::DialogAnswer)> bitti) {
        uygulama.message_dialog(secenekler, std::move(bitti));
      };
  // Suspends until message_dialog calls bitti with the user's answer.
  shell::DialogAnswer yanit = co_await shell::await_callback<shell::DialogAnswer>(std::move(goster));
  co_return yanit;
}

// Each member captures its own copy of the App handle, so the operations do not depend on the
// caller's reference staying alive.
GuncellemeIslemleri uygulama_islemleri(const shell::App &uygulama) {
  GuncellemeIslemleri islemler;
  islemler.guncelleme_ara = [uygulama] { return guncelleme_ara(uygulama); };
  islemler.indir_ve_kur = [uygulama](shell::updater::UpdateOffer teklif) {
    return indir_ve_kur(uygulama, std::move(teklif));
  };
  islemler.yeniden_baslat = [uygulama] { uygulama.restart(); };
  islemler.diyalog = [uygulama](shell::DialogOptions secenekler) {
    return diyalog_bekle(uygulama, std::move(secenekler));
  };
  islemler.bekle = [uygulama](std::chrono::seconds sure) { return uygulama.runtime().sleep(sure); };
  islemler.simdi = [] { return std::chrono::system_clock::now(); };
  // The version string is read once, when the operations are built.
  islemler.uygulama_surumu = uygulama.context().package.version.to_string();
  return islemler;
}

} // namespace

asio::awaitable<void> arka_planda_denetle(shell::App uygulama) {
  const GuncellemeIslemleri islemler = uygulama_islemleri(uygulama);
  asio::awaitable<void> dongu = arka_plan_dongusu(surec_durumu(), islemler);
  co_await std::move(dongu);
}

asio::awaitable<void> guncelleme_denetle(shell::App uygulama, bool sessiz) {
  const GuncellemeIslemleri islemler = uygulama_islemleri(uygulama);
  asio::awaitable<void> denetim = denetimi_yurut(surec_durumu(), islemler, sessiz);
  co_await std::move(denetim);
}

asio::awaitable<void> menuden_denetle(shell::App uygulama) {
  asio::awaitable<void> denetim = guncelleme_denetle(std::move(uygulama), false);
  co_await std::move(denetim);
}

// Same as menuden_denetle: a non-silent check that reports every outcome.
asio::awaitable<void> sayfadan_denetle(shell::App uygulama) {
  asio::awaitable<void> denetim = guncelleme_denetle(std::move(uygulama), false);
  co_await std::move(denetim);
}

// Builds the application's operations to reach the flow's bilgi_goster, which takes
// GuncellemeIslemleri instead of an App.
asio::awaitable<void> bilgi_goster(shell::App uygulama, std::string mesaj, std::string baslik,
                                   shell::DialogLevel seviye) {
  const GuncellemeIslemleri islemler = uygulama_islemleri(uygulama);
  asio::awaitable<void> bilgi = bilgi_goster(islemler, std::move(mesaj), std::move(baslik), seviye);
  co_await std::move(bilgi);
}

} // namespace kovrem
