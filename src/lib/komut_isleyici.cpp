#include "lib/komut_isleyici.h"

#include <functional>

#include <nlohmann/json.hpp>

#include "derleme_ayarlari.h"
#include "lib/panel_yokla.h"

namespace kovrem {

namespace {

asio::awaitable<void> panel_ulasilabilir(shell::Runtime &calisma, shell::Responder yanit) {
  bool ulasilabilir = false;
  std::function<bool()> yoklama = panel_yokla;
  // A thread of its own: a probe whose page has gone may still hang on its host, and the next
  // probe must not wait behind it, nor the update check's blocking work.
  try {
    ulasilabilir = co_await calisma.on_own_thread(std::move(yoklama));
  } catch (...) {
    ulasilabilir = false; // the probe could not be joined
  }
  yanit.resolve(ulasilabilir ? "true" : "false");
}

} // namespace

bool komut_isleyici(shell::App &uygulama, const shell::CommandCall &cagri, const shell::Responder &yanit) {
  if (cagri.name == "panel_adresi") {
    yanit.resolve(nlohmann::json(std::string(PANEL_ADRES)).dump());
    return true;
  }
  if (cagri.name == "panel_ulasilabilir") {
    shell::Runtime &calisma = uygulama.runtime();
    calisma.spawn(panel_ulasilabilir(calisma, yanit));
    return true;
  }
  return false;
}

} // namespace kovrem
