#pragma once
// Assembles the shell: components, the setup step, the command handler and menu listeners.

#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "shell/app.h"
#include "shell/command.h"
#include "shell/component.h"
#include "shell/context.h"
#include "shell/result.h"

namespace shell {

struct ShellSettings {
  std::string asset_scheme = "app"; // local pages: <asset_scheme>://localhost/<path>
  std::string ipc_scheme = "ipc";
};

using SetupFn = std::function<Result<void>(App &)>;
// Returns false when the command is not one of the application's own.
using CommandHandler = std::function<bool(App &, const CommandCall &, const Responder &)>;
using MenuListener = std::function<void(App &, const std::string &id)>;

class Application;

class Builder {
public:
  Builder();
  ~Builder();
  Builder(Builder &&) noexcept;
  Builder &operator=(Builder &&) noexcept;

  Builder &settings(ShellSettings s);
  Builder &component(std::unique_ptr<Component> c);
  Builder &setup(SetupFn fn);
  Builder &command_handler(CommandHandler fn);
  Builder &on_menu_event(MenuListener fn);

  // Builds the event loop, the default menu, the built-in command groups and the components.
  Result<std::unique_ptr<Application>> build(Context context) &&;

private:
  struct Parts;
  std::unique_ptr<Parts> parts_;
};

enum class RunEvent { ready, exit_requested, exit };

class Application {
public:
  virtual ~Application() = default;
  // Runs the event loop on this (the main) thread; ends the process when the loop ends:
  // status 0 normally, 101 when setup fails (after "Failed to setup app: <text>" on stderr),
  // or relaunches after a restart.
  [[noreturn]] virtual void run(std::function<void(App &, RunEvent)> on_event) = 0;
  virtual App handle() = 0;
};

} // namespace shell
