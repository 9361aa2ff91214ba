#pragma once
// shell::Window over a GtkWindow holding a menu bar and a WebKitWebView.

#include <memory>
#include <optional>
#include <string>
#include <utility>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/app.h"
#include "shell/window.h"
#include "shell/window_geometry.h"

namespace shell::detail {
class AppCore;
}

namespace shell::gtk {

class WebWindow : public Window {
public:
  WebWindow(std::weak_ptr<detail::AppCore> app, WindowOptions options);
  ~WebWindow() override;

  // Creates the widgets; call once, then show().
  Result<void> build(WebKitWebContext *context, const std::string &bridge_script,
                     const std::string &start_url);
  void show();
  void set_menu_bar(GtkWidget *bar); // takes a floating reference; replaces the old bar

  std::string label() const override { return options_.label; }
  std::string title() const override;
  App app() const override;
  void eval(const std::string &script) override;
  Result<void> navigate(const std::string &url) override;
  std::string url() const override;
  Result<void> print() override;
  Result<void> set_fullscreen(bool on) override;
  // The state last asked for while the window manager has not yet answered, else the reported one.
  bool is_fullscreen() const override { return fullscreen_requested_.value_or(fullscreen_); }
  Result<void> close() override;
  void set_zoom(double level) override;
  double zoom() const override;
  WindowGeometry &geometry() override;
  Result<void> with_native_objects(std::function<void(NativeWebViewObjects &)> fn) override;

  GtkWindow *gtk_window() const { return window_; }
  WebKitWebView *web_view() const { return view_; }
  const WindowOptions &options() const { return options_; }
  bool is_maximized() const { return maximized_; }
  bool is_minimized() const { return minimized_; }
  // Where the last move put the frame, by the window manager's report (physical pixels).
  PhysicalPosition moved_to() const { return moved_to_; }

  // Downloads are reported by the web context; it hands them to the window that started them.
  void download_started(WebKitDownload *download);

private:
  static gboolean on_decide_policy(WebKitWebView *, WebKitPolicyDecision *, WebKitPolicyDecisionType,
                                   gpointer);
  static GtkWidget *on_create(WebKitWebView *, WebKitNavigationAction *, gpointer);
  static void on_title(GObject *, GParamSpec *, gpointer);
  static gboolean on_delete(GtkWidget *, GdkEvent *, gpointer);
  static void on_destroy(GtkWidget *, gpointer);
  static gboolean on_state(GtkWidget *, GdkEventWindowState *, gpointer);
  static gboolean on_configure(GtkWidget *, GdkEventConfigure *, gpointer);
  static gboolean on_map(GtkWidget *, GdkEvent *, gpointer);
  static gboolean report_resize(gpointer);
  // Stores the current inner size; true when it differs from the stored one.
  bool take_size();

  std::weak_ptr<detail::AppCore> app_;
  WindowOptions options_;
  GtkWindow *window_ = nullptr;
  GtkWidget *box_ = nullptr;
  GtkWidget *menu_bar_ = nullptr;
  WebKitWebView *view_ = nullptr;
  bool fullscreen_ = false;
  std::optional<bool> fullscreen_requested_;
  bool maximized_ = false;
  bool minimized_ = false;
  // Moves and resizes are reported against where the window manager placed the window and the
  // inner size it had when first mapped; where it was placed is not a move.
  bool placed_ = false;
  bool reported_ = false;
  int reported_x_ = 0, reported_y_ = 0; // the client's root position in the last configure event
  int last_w_ = 0, last_h_ = 0;
  std::optional<std::pair<int, int>> frame_offset_; // the client's place in the frame
  PhysicalPosition moved_to_;
  guint resize_report_ = 0; // the pending report of a resize
  std::unique_ptr<WindowGeometry> geometry_;
};

// The window that owns a web view, or null.
WebWindow *window_of_view(WebKitWebView *view);

} // namespace shell::gtk
