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
  try {
    ulasilabilir = co_await calisma.blocking(std::move(yoklama));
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
