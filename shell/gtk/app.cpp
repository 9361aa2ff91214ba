// shell::App on the GTK backend.
#include "shell/app.h"

#include <chrono>
#include <thread>

#include "app_core.h"
#include "message_dialog.h"
#include "shell/main_thread.h"
#include "web_window.h"

namespace shell {

// Hands fn to run_on_main_thread together with the main thread id that AppCore recorded when it
// was built.
void App::run_on_main(std::function<void()> fn) const {
  run_on_main_thread(core_->main_thread, std::move(fn));
}

Runtime &App::runtime() const {
  return core_->runtime;
}

const Context &App::context() const {
  return core_->context;
}

void App::exit(int status) const {
  // The lambda holds its own copy of the shared core, so the core outlives this handle until the
  // task has run.
  auto core = core_;
  run_on_main([core, status] { core->request_exit(status); });
}

void App::restart() const {
  auto core = core_;
  core->restart_requested = true;
  // On the main thread finish_process ends the process and never returns. From any other thread
  // the exit is posted to the main thread, and this thread sleeps until the process ends.
  if (core->on_main_thread()) {
    core->request_exit(0);
    core->finish_process();
  }
  run_on_main([core] { core->request_exit(0); });
  // The process ends on the main thread; this thread waits for it.
  for (;;)
    std::this_thread::sleep_for(std::chrono::hours(1));
}

void App::message_dialog(DialogOptions options, std::function<void(DialogAnswer)> done) const {
  run_on_main([options = std::move(options), done = std::move(done)]() mutable {
    gtk::show_message_dialog(options, std::move(done));
  });
}

Result<void> App::register_component(std::unique_ptr<Component> component) const {
  return core_->add_component(std::move(component));
}

Component *App::component(std::string_view name) const {
  return core_->find_component(name);
}

Result<std::shared_ptr<Window>> App::create_window(WindowOptions options) const {
  return core_->create_window(std::move(options));
}

// Null when no window has that label.
std::shared_ptr<Window> App::window(std::string_view label) const {
  auto it = core_->windows.find(std::string(label));
  if (it == core_->windows.end())
    return nullptr;
  return it->second;
}

Result<void> App::set_menu(Menu menu) const {
  return core_->set_menu(std::move(menu));
}

} // namespace shell
