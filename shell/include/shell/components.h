#pragma once
// The shell's components, ready to register with a Builder or a running App.

#include <functional>
#include <memory>
#include <optional>

#include "shell/component.h"
#include "shell/opener.h"
#include "shell/updater/update_offer.h"
#include "shell/window_state/window_state_settings.h"

namespace shell {

class App;

std::unique_ptr<Component> make_opener_component(opener::OpenerSettings settings);
std::unique_ptr<Component> make_window_state_component(window_state::WindowStateSettings settings);

// The updater: reads its settings from the context's component entry "updater" when it is
// registered; registration fails on settings of the wrong form.
std::unique_ptr<Component> make_updater_component();

// *Check for an update* with the registered updater. Blocks: run it on the blocking pool.
Result<std::optional<updater::UpdateOffer>> check_for_update(const App &app);
// *Download and install* the offer with the registered updater. Blocks.
Result<void> download_and_install_update(const App &app, const updater::UpdateOffer &offer);

// The opener of a running app ("opener" component). Main thread. Returns at once; `done`, when
// given, gets the outcome on the main thread once the system's handler has ended (at once when the
// handler cannot be started or the component is missing).
void open_external(const App &app, const std::string &target, std::function<void(Result<void>)> done = {});

} // namespace shell
