/*
 * Holds the application state that every App handle and GTK callback share: components in
 * registration order, windows keyed by label, the menu, and the exit state. Components are told
 * about window events and the exit in registration order. Exiting happens in two steps.
 * request_exit runs once, calling the component exit hooks, ending open dialogs and quitting the
 * GTK loop. finish_process then runs after the loop, stopping the runtime, relaunching if a
 * restart was asked for, and calling _exit. Closing the last window requests exit with status 0.
 */
#include "app_core.h"

#include <cstdio>
#include <unistd.h>

#include "leaving.h"
#include "menu_bar.h"
#include "relaunch_after_exit.h"
#include "web_window.h"

namespace shell::detail {

AppCore::AppCore(Context ctx, ShellSettings s, CommandHandler handler, std::vector<MenuListener> listeners,
                 std::string key)
    : context(std::move(ctx)), settings(std::move(s)), commands(std::move(handler)),
      menu_listeners(std::move(listeners)), invoke_key(std::move(key)),
      main_thread(std::this_thread::get_id()) {}

AppCore::~AppCore() {
  // Without this, GTK would write null through the weak pointer into a freed AppCore if the panel
  // were destroyed later.
  if (about_panel)
    g_object_remove_weak_pointer(G_OBJECT(about_panel), reinterpret_cast<gpointer *>(&about_panel));
}

Result<void> AppCore::add_component(std::unique_ptr<Component> component) {
  App app = handle();
  // A component whose initialize fails is not stored.
  if (auto r = component->initialize(app); !r)
    return r;
  components.push_back(std::move(component));
  return {};
}

Component *AppCore::find_component(std::string_view name) const {
  for (const auto &c : components)
    if (c->name() == name)
      return c.get();
  return nullptr;
}

// Any "://" marks a full URL. Anything else is an asset path under asset_scheme, so "/index.html"
// becomes "<asset_scheme>://localhost/index.html".
std::string AppCore::start_url(const std::string &asset_or_url) const {
  if (asset_or_url.find("://") != std::string::npos)
    return asset_or_url;
  std::string path = asset_or_url;
  if (!path.empty() && path.front() == '/')
    path.erase(0, 1);
  return settings.asset_scheme + "://localhost/" + path;
}

void AppCore::window_destroyed(const std::string &label) {
  auto it = windows.find(label);
  if (it == windows.end())
    return;
  auto keep = it->second; // the window object outlives this call
  windows.erase(it);
  if (windows.empty())
    request_exit(0);
  // The map's reference is released from an idle callback, after the current GTK signal handling
  // returns, instead of inside this call.
  g_idle_add(
      [](gpointer p) -> gboolean {
        delete static_cast<std::shared_ptr<gtk::WebWindow> *>(p);
        return G_SOURCE_REMOVE;
      },
      new std::shared_ptr<gtk::WebWindow>(std::move(keep)));
}

void AppCore::emit_window_event(gtk::WebWindow &window, WindowEventKind kind) {
  App app = handle();
  for (const auto &c : components)
    c->window_event(app, window, WindowEvent{kind});
}

void AppCore::menu_item_chosen(const std::string &id) {
  App app = handle();
  for (const auto &listener : menu_listeners)
    listener(app, id);
}

void AppCore::request_exit(int status) {
  // Later calls are ignored, so the first status wins and the hooks run once.
  if (exiting)
    return;
  exiting = true;
  exit_status = status;
  App app = handle();
  for (const auto &c : components)
    c->exit(app);
  // A dialog's own loop would keep the event loop from ending.
  for (const auto &[label, window] : windows)
    gtk::end_dialogs(window->gtk_window());
  gtk_main_quit();
}

void AppCore::finish_process() {
  runtime.stop();
  // A relaunch happens only for a restart that ends with status 0.
  if (restart_requested && exit_status == 0)
    gtk::relaunch_after_exit(executable);
  // _exit skips atexit handlers and static destructors, so buffered stdio output is flushed here.
  std::fflush(nullptr);
  ::_exit(exit_status);
}

bool AppCore::on_main_thread() const {
  return std::this_thread::get_id() == main_thread;
}

GdkPixbuf *AppCore::icon_pixbuf() const {
  const Icon &icon = context.default_window_icon;
  // The icon needs non-zero dimensions and at least width*height*4 RGBA bytes, or there is none.
  if (icon.width == 0 || icon.height == 0 || icon.rgba.size() < std::size_t{icon.width} * icon.height * 4)
    return nullptr;
  // The pixels are static data: the pixbuf only borrows them.
  return gdk_pixbuf_new_from_data(icon.rgba.data(), GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                  static_cast<int>(icon.height), static_cast<int>(icon.width * 4), nullptr,
                                  nullptr);
}

// The standard about panel; it closes itself. No nested main loop: quitting while it is open
// must end the application's loop.
void AppCore::show_about(GtkWindow *parent) {
  // Only one panel exists at a time, and a second call just raises it.
  if (about_panel) {
    gtk_window_present(GTK_WINDOW(about_panel));
    return;
  }
  about_panel = gtk_about_dialog_new();
  // GTK nulls about_panel when the dialog is destroyed, so the next call builds a new panel.
  g_object_add_weak_pointer(G_OBJECT(about_panel), reinterpret_cast<gpointer *>(&about_panel));
  GtkAboutDialog *about = GTK_ABOUT_DIALOG(about_panel);
  gtk_about_dialog_set_program_name(about, context.package.name.c_str());
  gtk_about_dialog_set_version(about, context.package.version.to_string().c_str());
  if (GdkPixbuf *icon = icon_pixbuf()) {
    // Scales the logo to 64×64 and falls back to the unscaled icon if scaling fails. The dialog
    // keeps its own reference, so both pixbufs are released here.
    GdkPixbuf *logo = gdk_pixbuf_scale_simple(icon, 64, 64, GDK_INTERP_BILINEAR);
    gtk_about_dialog_set_logo(about, logo ? logo : icon);
    if (logo)
      g_object_unref(logo);
    g_object_unref(icon);
  }
  gtk_window_set_transient_for(GTK_WINDOW(about_panel), parent);
  gtk_window_set_destroy_with_parent(GTK_WINDOW(about_panel), TRUE);
  // Any response, closing included, destroys the panel, which clears about_panel.
  g_signal_connect(about_panel, "response", G_CALLBACK(gtk_widget_destroy), nullptr);
  gtk_window_present(GTK_WINDOW(about_panel));
}

// The stored menu is also used by create_window for windows made later. The loop stops at the
// first window whose bar cannot be built.
Result<void> AppCore::set_menu(Menu m) {
  menu = std::move(m);
  auto self = shared_from_this();
  for (auto &[label, window] : windows) {
    GtkWidget *bar = gtk::build_menu_bar(self, menu, window->gtk_window());
    if (!bar)
      return make_error("failed to build the menu");
    window->set_menu_bar(bar);
  }
  return {};
}

} // namespace shell::detail
