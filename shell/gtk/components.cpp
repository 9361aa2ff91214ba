// Component adapters that connect the shell's platform-free components to the running app.
#include "shell/components.h"

#include "app_core.h"
#include "shell/app.h"
#include "shell/updater/download_and_install.h"
#include "shell/updater/updater.h"
#include "shell/window_state/config_folder.h"
#include "shell/window_state/window_state_component.h"
#include "web_window.h"

namespace shell {

namespace {

// Opens external targets through a RunningHandlers sized by max_running_handlers. It passes the
// configured program on every open.
class OpenerComponent final : public Component {
public:
  // running_ reads settings_, not the moved-from parameter. This works only because settings_ is
  // declared, and so initialized, before running_.
  explicit OpenerComponent(opener::OpenerSettings settings)
      : settings_(std::move(settings)), running_(settings_.max_running_handlers) {}
  std::string name() const override { return "opener"; }
  void open(const std::string &target, std::function<void(Result<void>)> done) {
    running_.open(target, std::move(done), settings_.program);
  }

private:
  opener::OpenerSettings settings_;
  opener::RunningHandlers running_;
};

// Connects a platform-free WindowStateComponent to the app. It hands that component window
// geometries on lifecycle events, on exit and on commands, together with the config folder
// resolved in initialize.
class WindowStateAdapter final : public Component {
public:
  explicit WindowStateAdapter(window_state::WindowStateSettings settings) : state_(std::move(settings)) {}

  std::string name() const override { return "window-state"; }

  // The folder depends on the app identifier and the process environment. Before initialize,
  // folder_ is empty, and exit and command pass it on as it is.
  Result<void> initialize(App &app) override {
    folder_ =
        window_state::config_folder(app.context().config.identifier, window_state::process_environment());
    state_.load(folder_);
    return {};
  }

  void window_created(App &, Window &window) override { state_.on_window_created(window.geometry()); }

  void window_event(App &, Window &window, const WindowEvent &event) override {
    WindowGeometry &g = window.geometry();
    switch (event.kind) {
    // A WebWindow reports where its move went. Other windows fall back to the geometry's current
    // outer position, and when that read fails the move is not passed on.
    case WindowEventKind::moved:
      // The place the move reported; the frame may have moved on since, as when it is maximized.
      if (auto *web = dynamic_cast<gtk::WebWindow *>(&window))
        state_.on_moved(g, web->moved_to());
      else if (auto p = g.outer_position())
        state_.on_moved(g, *p);
      break;
    case WindowEventKind::resized:
      // When the inner size cannot be read, the resize is not passed on.
      if (auto s = g.inner_size())
        state_.on_resized(g, *s);
      break;
    case WindowEventKind::close_requested:
      state_.on_close_requested(g);
      break;
    // A destroyed window needs no step here.
    case WindowEventKind::destroyed:
      break;
    }
  }

  // on_exit gets only the windows that still hold a GTK window.
  void exit(App &app) override {
    auto open = open_windows(app);
    state_.on_exit(open, folder_);
  }

  bool command(App &app, const CommandCall &call, const Responder &reply) override {
    auto open = open_windows(app);
    return state_.command(call, reply, open, folder_);
  }

private:
  // Leaves out windows whose GTK window is gone. The pointers point into the app core's windows,
  // so the list is rebuilt for each call and not kept.
  static std::vector<WindowGeometry *> open_windows(App &app) {
    std::vector<WindowGeometry *> out;
    for (auto &[label, w] : app.core()->windows)
      if (w->gtk_window())
        out.push_back(&w->geometry());
    return out;
  }

  window_state::WindowStateComponent state_;
  std::optional<std::filesystem::path> folder_;
};

// Builds its Updater in initialize and remembers the app identifier for installs. updater()
// dereferences the optional, so it must only be called after initialize succeeded.
class UpdaterComponent final : public Component {
public:
  std::string name() const override { return "updater"; }

  // A config with no "updater" entry passes a null JSON value to from_settings. Any error from it
  // fails initialization, and updater_ stays empty.
  Result<void> initialize(App &app) override {
    const auto &entries = app.context().config.components;
    auto entry = entries.find("updater");
    auto made = updater::Updater::from_settings(entry == entries.end() ? nlohmann::json() : entry->second,
                                                app.context().package.version);
    if (!made)
      return made.error();
    updater_.emplace(std::move(*made));
    identifier_ = app.context().config.identifier;
    return {};
  }

  const updater::Updater &updater() const { return *updater_; }
  const std::string &identifier() const { return identifier_; }

private:
  std::optional<updater::Updater> updater_;
  std::string identifier_;
};

// Null when no component named "updater" is registered, or when the one by that name is not an
// UpdaterComponent.
const UpdaterComponent *registered_updater(const App &app) {
  return dynamic_cast<const UpdaterComponent *>(app.component("updater"));
}

} // namespace

std::unique_ptr<Component> make_updater_component() {
  return std::make_unique<UpdaterComponent>();
}

Result<std::optional<updater::UpdateOffer>> check_for_update(const App &app) {
  const UpdaterComponent *u = registered_updater(app);
  if (!u)
    return make_error("the updater component is not registered");
  return u->updater().check();
}

// Verifies with the public key from the updater's settings and installs under the app identifier.
Result<void> download_and_install_update(const App &app, const updater::UpdateOffer &offer) {
  const UpdaterComponent *u = registered_updater(app);
  if (!u)
    return make_error("the updater component is not registered");
  return updater::download_and_install(offer, u->updater().settings().pubkey, u->identifier());
}

std::unique_ptr<Component> make_opener_component(opener::OpenerSettings settings) {
  return std::make_unique<OpenerComponent>(std::move(settings));
}

std::unique_ptr<Component> make_window_state_component(window_state::WindowStateSettings settings) {
  return std::make_unique<WindowStateAdapter>(std::move(settings));
}

// Without a registered opener, `done` gets an error if it is set, and a null `done` is skipped. In
// both cases nothing is opened.
void open_external(const App &app, const std::string &target, std::function<void(Result<void>)> done) {
  auto *opener = dynamic_cast<OpenerComponent *>(app.component("opener"));
  if (!opener) {
    if (done)
      done(make_error("the opener component is not registered"));
    return;
  }
  opener->open(target, std::move(done));
}

} // namespace shell
