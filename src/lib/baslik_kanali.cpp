/*
 * Carries out requests that the panel page encodes in its document title. baslik_degisti passes on
 * only titles that begin with the shell prefix. kabuk_istegi decodes such a title, puts the old
 * title back by script, and then acts on the kind of request: print, toggle fullscreen, reload, or
 * check for updates. Printing and update checks run as tasks on the app's runtime.
 */
#include "lib/baslik_kanali.h"

#include <chrono>

#include "lib/guncelleme_denetimi.h"
#include "lib/kabuk_basligi.h"
#include "lib/menu.h"
#include "shell/log.h"

namespace kovrem {

namespace {

auto gunluk() {
  return shell::log::target("dunro_kovrem_lib");
}

} // namespace

void baslik_degisti(shell::Window &pencere, const std::string &baslik) {
  if (baslik.size() >= KABUK_ONEKI.size() && baslik.compare(0, KABUK_ONEKI.size(), KABUK_ONEKI) == 0)
    kabuk_istegi(pencere, baslik);
}

void kabuk_istegi(shell::Window &pencere, const std::string &baslik) {
  auto cozulen = kabuk_basligini_coz(baslik);
  // A title that fails to decode is dropped: no script runs and nothing is logged.
  if (!cozulen)
    return;
  // The old title goes back first, whatever the request.
  pencere.eval(baslik_geri_yukleme_betigi(cozulen->eski));

  switch (kabuk_istegi_turu(cozulen->istek)) {
  case KabukIstegiTuru::yazdir: {
    gunluk()->info("yazdırma isteği: panel sayfası");
    shell::App uygulama = pencere.app();
    // The window is looked up again by label to get a shared handle that the spawned task can keep
    // after this call returns; if no window has that label, nothing is printed.
    if (auto kopya = uygulama.window(pencere.label()))
      uygulama.runtime().spawn(yazdirma_gorevi(uygulama, std::move(kopya)));
    break;
  }
  case KabukIstegiTuru::tam_ekran:
    tam_ekran_degistir(pencere);
    break;
  case KabukIstegiTuru::yenile: {
    gunluk()->info("yenileme isteği: panel sayfası");
    shell::App uygulama = pencere.app();
    yeniden_yukle(uygulama);
    break;
  }
  case KabukIstegiTuru::guncelleme: {
    gunluk()->info("güncelleme denetimi isteği: panel sayfası");
    shell::App uygulama = pencere.app();
    uygulama.runtime().spawn(sayfadan_denetle(uygulama));
    break;
  }
  case KabukIstegiTuru::bilinmeyen:
    gunluk()->warn("bilinmeyen kabuk isteği: {}", cozulen->istek);
    break;
  }
}

asio::awaitable<void> yazdirma_gorevi(shell::App uygulama, std::shared_ptr<shell::Window> pencere) {
  // The delay is awaited on the runtime, so the main thread is not blocked. The print call is then
  // posted back with run_on_main, because Window methods run on the main thread.
  const auto bekleme = std::chrono::milliseconds(200);
  co_await uygulama.runtime().sleep(bekleme);
  uygulama.run_on_main([pencere = std::move(pencere)] {
    if (auto basildi = pencere->print(); !basildi)
      gunluk()->warn("yazdırma paneli açılamadı: {}", basildi.error().text);
  });
}

} // namespace kovrem
