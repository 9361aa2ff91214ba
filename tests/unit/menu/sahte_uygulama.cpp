/*
 * Backs App's window and runtime lookups with the AppCore fields. The opener records each target
 * and answers at once, and the update check becomes a counter bumped under the core's lock.
 */
#include "sahte_uygulama.h"

#include <cstdlib>

#include "lib/guncelleme_denetimi.h"
#include "shell/components.h"

namespace shell {

// An unknown label yields nullptr, which is how the tests take away the main window.
std::shared_ptr<Window> App::window(std::string_view label) const {
  auto it = core_->windows.find(label);
  return it == core_->windows.end() ? nullptr : it->second;
}

Runtime &App::runtime() const {
  return core_->runtime;
}

void open_external(const App &app, const std::string &target, std::function<void(Result<void>)> done) {
  app.core()->opened.push_back(target);
  if (done)
    done({});
}

} // namespace shell

namespace kovrem {

asio::awaitable<void> menuden_denetle(shell::App uygulama) {
  auto &core = *uygulama.core();
  {
    std::lock_guard kilit(core.lock);
    ++core.update_checks;
  }
  // The notify comes after the lock is released, and it wakes a test waiting on changed.
  core.changed.notify_all();
  co_return;
}

namespace test {

shell::WindowGeometry &SahtePencere::geometry() {
  std::abort(); // the menu actions never ask for it
}

} // namespace test
} // namespace kovrem
