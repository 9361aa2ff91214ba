#pragma once
// The shell's components, ready to register with a Builder or a running App.

#include <memory>

#include "shell/component.h"
#include "shell/opener.h"
#include "shell/window_state/window_state_settings.h"

namespace shell {

class App;

std::unique_ptr<Component> make_opener_component(opener::OpenerSettings settings);
std::unique_ptr<Component> make_window_state_component(window_state::WindowStateSettings settings);

// The opener of a running app ("opener" component). Main thread or any thread.
Result<void> open_external(const App &app, const std::string &target);

} // namespace shell
