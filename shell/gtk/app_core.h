#pragma once
// The GTK application state behind every App handle.

#include <atomic>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/builder.h"

namespace shell::gtk {
class WebWindow;
class MenuBarModel;
} // namespace shell::gtk

namespace shell::detail {

class AppCore : public std::enable_shared_from_this<AppCore> {
public:
  AppCore(Context context, ShellSettings settings, CommandHandler commands,
          std::vector<MenuListener> listeners, std::string invoke_key);
  ~AppCore();

  App handle() { return App(shared_from_this()); }

  Context context;
  ShellSettings settings;
  CommandHandler commands;
  std::vector<MenuListener> menu_listeners;
  Runtime runtime;

  // The request key written into every page's bridge; new for each process, fixed for its life.
  std::string invoke_key;

  WebKitWebContext *web_context = nullptr;
  std::vector<std::unique_ptr<Component>> components; // in registration order
  std::map<std::string, std::shared_ptr<gtk::WebWindow>> windows;
  Menu menu;

  // The running executable as it was at start (an update may move it later).
  std::filesystem::path executable;

  std::atomic<bool> restart_requested{false};
  std::thread::id main_thread;
  bool exiting = false;
  int exit_status = 0;
  GtkWidget *about_panel = nullptr; // while it is open

  // Main thread.
  Result<void> add_component(std::unique_ptr<Component> component);
  Component *find_component(std::string_view name) const;
  Result<std::shared_ptr<Window>> create_window(WindowOptions options);
  void set_default_icon(gtk::WebWindow &window) const;
  // The application's icon as a new pixbuf, or null when the context has none.
  GdkPixbuf *icon_pixbuf() const;
  // Shows the standard about panel, or brings forward the one already open.
  void show_about(GtkWindow *parent);
  void window_destroyed(const std::string &label);
  void emit_window_event(gtk::WebWindow &window, WindowEventKind kind);
  void menu_item_chosen(const std::string &id);
  void request_exit(int status);
  // After the event loop: relaunches when a restart was asked for, then ends the process with the
  // exit status. Tasks still running on the runtime end with the process.
  [[noreturn]] void finish_process();
  bool on_main_thread() const;
  Result<void> set_menu(Menu m);
  std::string start_url(const std::string &asset_or_url) const;
};

} // namespace shell::detail
