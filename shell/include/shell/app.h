#pragma once
// The handle to the running application. Cheap to copy; every copy refers to the same app.

#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "shell/component.h"
#include "shell/context.h"
#include "shell/dialog.h"
#include "shell/menu.h"
#include "shell/result.h"
#include "shell/runtime.h"
#include "shell/window.h"

namespace shell {

namespace detail {
class AppCore;
}

class App {
public:
  explicit App(std::shared_ptr<detail::AppCore> core) : core_(std::move(core)) {}

  // Any thread.
  void run_on_main(std::function<void()> fn) const;
  Runtime &runtime() const;
  const Context &context() const;
  // Ends the event loop with this status; the exit hooks run first.
  void exit(int status) const;
  // Ends the event loop, runs the exit hooks and starts the application again. Does not return.
  [[noreturn]] void restart() const;
  // Shows a dialog on the main thread; `done` runs on the main thread with the answer.
  void message_dialog(DialogOptions options, std::function<void(DialogAnswer)> done) const;

  // Main thread.
  Result<void> register_component(std::unique_ptr<Component> component) const;
  Component *component(std::string_view name) const;
  Result<std::shared_ptr<Window>> create_window(WindowOptions options) const;
  std::shared_ptr<Window> window(std::string_view label) const;
  // Replaces the application menu.
  Result<void> set_menu(Menu menu) const;

  const std::shared_ptr<detail::AppCore> &core() const { return core_; }

private:
  std::shared_ptr<detail::AppCore> core_;
};

} // namespace shell
