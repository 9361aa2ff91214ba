#pragma once
// The update check and the background task, on the updater operations and the dialog they are
// given (the application's in the program, fakes in tests).

#include <chrono>
#include <functional>
#include <optional>
#include <string>

#include <asio/awaitable.hpp>

#include "lib/guncelleme_durumu.h"
#include "shell/dialog.h"
#include "shell/result.h"
#include "shell/updater/update_offer.h"

namespace kovrem {

using DenetimSonucu = shell::Result<std::optional<shell::updater::UpdateOffer>>;

struct GuncellemeIslemleri {
  // *Check for an update*: no update, an offer, or an error.
  std::function<asio::awaitable<DenetimSonucu>()> guncelleme_ara;
  // *Download and install* the offer.
  std::function<asio::awaitable<shell::Result<void>>(shell::updater::UpdateOffer)> indir_ve_kur;
  // *Restart*: in the program it does not return.
  std::function<void()> yeniden_baslat;
  // Shows a dialog without a parent and waits for its answer.
  std::function<asio::awaitable<shell::DialogAnswer>(shell::DialogOptions)> diyalog;
  // A timed wait.
  std::function<asio::awaitable<void>(std::chrono::seconds)> bekle;
  // The wall clock.
  std::function<Zaman()> simdi;
  // The application version, printed as a semantic version.
  std::string uygulama_surumu;
};

// One check; `sessiz` checks report only an offer and a failed installation.
asio::awaitable<void> denetimi_yurut(DenetimDurumu durum, const GuncellemeIslemleri &islemler, bool sessiz);

// A dialog with the single button "Tamam"; completes when it has closed.
asio::awaitable<void> bilgi_goster(const GuncellemeIslemleri &islemler, std::string mesaj, std::string baslik,
                                   shell::DialogLevel seviye);

// The background task: looks now and then and runs a silent check when one is due. Never ends.
asio::awaitable<void> arka_plan_dongusu(DenetimDurumu durum, const GuncellemeIslemleri &islemler);

} // namespace kovrem
