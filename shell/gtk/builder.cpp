// shell::Builder and the running application on GTK.
#include "shell/builder.h"

#include <cstdio>
#include <cstdlib>

#include "app_core.h"
#include "builtin_components.h"
#include "display_backend.h"
#include "leaving.h"
#include "menu_bar.h"
#include "schemes.h"
#include "shell/invoke_key.h"
#include "web_window.h"

namespace shell {

// Holds what the Builder methods collect until build moves it into AppCore. Keeping it behind a
// pointer lets the Builder move cheaply.
struct Builder::Parts {
  ShellSettings settings;
  std::vector<std::unique_ptr<Component>> components;
  SetupFn setup;
  CommandHandler commands;
  std::vector<MenuListener> listeners;
};

Builder::Builder() : parts_(std::make_unique<Parts>()) {}
Builder::~Builder() = default;
Builder::Builder(Builder &&) noexcept = default;
Builder &Builder::operator=(Builder &&) noexcept = default;

Builder &Builder::settings(ShellSettings s) {
  parts_->settings = std::move(s);
  return *this;
}
// Components are initialized in the order they are added here, after the built-in ones.
Builder &Builder::component(std::unique_ptr<Component> c) {
  parts_->components.push_back(std::move(c));
  return *this;
}
Builder &Builder::setup(SetupFn fn) {
  parts_->setup = std::move(fn);
  return *this;
}
Builder &Builder::command_handler(CommandHandler fn) {
  parts_->commands = std::move(fn);
  return *this;
}
Builder &Builder::on_menu_event(MenuListener fn) {
  parts_->listeners.push_back(std::move(fn));
  return *this;
}

namespace {

class GtkApplication final : public Application {
public:
  GtkApplication(std::shared_ptr<detail::AppCore> core, SetupFn setup)
      : core_(std::move(core)), setup_(std::move(setup)) {}

  App handle() override { return core_->handle(); }

  // ready is queued as an idle callback, so it runs only once gtk_main has started the loop. When
  // the loop ends, the exit event is sent unless setup failed, and finish_process ends the
  // process.
  [[noreturn]] void run(std::function<void(App &, RunEvent)> on_event) override {
    on_event_ = std::move(on_event);
    g_idle_add(
        [](gpointer data) -> gboolean {
          static_cast<GtkApplication *>(data)->ready();
          return G_SOURCE_REMOVE;
        },
        this);
    gtk_main();

    App app = core_->handle();
    if (on_event_ && !setup_failed_)
      on_event_(app, RunEvent::exit);
    core_->finish_process();
  }

private:
  // The ready event comes before setup. If setup fails, the exit status is set to 101 and the loop
  // is quit directly. Setting exiting makes any later request_exit return before the component
  // exit hooks.
  void ready() {
    App app = core_->handle();
    if (on_event_)
      on_event_(app, RunEvent::ready);
    if (!setup_)
      return;
    if (auto r = setup_(app); !r) {
      std::fprintf(stderr, "Failed to setup app: %s\n", r.error().text.c_str());
      setup_failed_ = true;
      core_->exiting = true; // the exit hooks do not run: nothing is written
      core_->exit_status = 101;
      gtk_main_quit();
    }
  }

  std::shared_ptr<detail::AppCore> core_;
  SetupFn setup_;
  std::function<void(App &, RunEvent)> on_event_;
  bool setup_failed_ = false;
};

} // namespace

// Consumes the Builder. The X11 preference must be set before gtk_init_check. The executable path
// is read now, and an error leaves it empty. Built-in components register before the user's, and
// the first component that fails to initialize aborts the build.
Result<std::unique_ptr<Application>> Builder::build(Context context) && {
  gtk::prefer_x11_backend();
  if (!gtk_init_check(nullptr, nullptr))
    return make_error("failed to initialize GTK (is a display available?)");

  Result<std::string> invoke_key = new_invoke_key();
  if (!invoke_key)
    return invoke_key.error();
  auto core = std::make_shared<detail::AppCore>(std::move(context), std::move(parts_->settings),
                                                std::move(parts_->commands), std::move(parts_->listeners),
                                                std::move(*invoke_key));
  gtk::install_leave_guard(core);
  std::error_code ec;
  // Read through /proc at start, so the path still names the launched file even if it moves later.
  core->executable = std::filesystem::read_symlink("/proc/self/exe", ec);
  if (auto r = gtk::install_schemes(core); !r)
    return r.error();
  core->menu = gtk::default_menu(core->context.package.name);
  gtk::register_builtin_components(*core);
  for (auto &c : parts_->components)
    if (auto r = core->add_component(std::move(c)); !r)
      return r.error();
  return std::unique_ptr<Application>(std::make_unique<GtkApplication>(core, std::move(parts_->setup)));
}

} // namespace shell

namespace shell::detail {

void AppCore::set_default_icon(gtk::WebWindow &window) const {
  GdkPixbuf *pixbuf = icon_pixbuf();
  if (!pixbuf)
    return;
  // The window takes its own reference to the icon, so this one is released.
  gtk_window_set_icon(window.gtk_window(), pixbuf);
  g_object_unref(pixbuf);
}

Result<std::shared_ptr<Window>> AppCore::create_window(WindowOptions options) {
  if (options.label.empty())
    return make_error("a window needs a label");
  if (windows.count(options.label))
    return make_error("a window labelled `" + options.label + "` already exists");
  const std::string url = start_url(options.url);
  // Read before options is moved into the WebWindow.
  const bool zoom = options.zoom_hotkeys;
  auto window = std::make_shared<gtk::WebWindow>(weak_from_this(), std::move(options));
  if (auto r = window->build(web_context, gtk::page_bridge_script(*this, zoom), url); !r)
    return r.error();
  // The window is registered before components hear of it. The menu bar is attached and the window
  // shown last.
  windows[window->label()] = window;
  set_default_icon(*window);
  App app = handle();
  for (const auto &c : components)
    c->window_created(app, *window);
  GtkWidget *bar = gtk::build_menu_bar(shared_from_this(), menu, window->gtk_window());
  if (!bar)
    return make_error("failed to build the menu");
  window->set_menu_bar(bar);
  window->show();
  return std::shared_ptr<Window>(window);
}

} // namespace shell::detail
