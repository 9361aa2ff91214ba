/*
 * Builds and drives one top-level GTK window that holds a WebKit view. build gives a new view the
 * user scripts and a back pointer to this object, packs the view into a vertical box, and connects
 * the view and window signals. It then sets up crash recovery and loads the start URL.
 * window_of_view reads that back pointer, so scheme and recovery handlers can find the window from
 * a view. The window handlers track state, position, frame offset and size, and report moves and
 * resizes to the app only after the first map. on_destroy clears view_ and window_, which most
 * methods check first.
 */
#include "web_window.h"

#include <algorithm>
#include <cstdint>
#include <tuple>
#include <utility>

#include "app_core.h"
#include "frame_origin.h"
#include "gtk_window_geometry.h"
#include "native_web_view.h"
#include "shell/log.h"
#include "shell/paths.h"
#include "web_process_recovery.h"

namespace shell::gtk {

namespace {

constexpr const char *kWindowKey = "shell-web-window";

} // namespace

WebWindow::WebWindow(std::weak_ptr<detail::AppCore> app, WindowOptions options)
    : app_(std::move(app)), options_(std::move(options)) {}

WebWindow::~WebWindow() = default;

// Made on first use and kept for the window's life.
WindowGeometry &WebWindow::geometry() {
  if (!geometry_)
    geometry_ = std::make_unique<GtkWindowGeometry>(*this);
  return *geometry_;
}

Result<void> WebWindow::build(WebKitWebContext *context, const std::string &bridge_script,
                              const std::string &start_url) {
  WebKitUserContentManager *content = webkit_user_content_manager_new();
  // The shell's own script comes first, then the window's scripts.
  auto add_script = [&](const std::string &source, bool main_frame_only) {
    WebKitUserScript *script = webkit_user_script_new(
        source.c_str(),
        main_frame_only ? WEBKIT_USER_CONTENT_INJECT_TOP_FRAME : WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
        WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
    webkit_user_content_manager_add_script(content, script);
    webkit_user_script_unref(script);
  };
  // The bridge goes into every frame at document start, before any page script of that frame runs.
  add_script(bridge_script, false);
  for (const auto &s : options_.scripts)
    add_script(s.source, s.main_frame_only);

  view_ = WEBKIT_WEB_VIEW(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", content, nullptr));
  g_object_unref(content);
  // If no view is made, nothing else has been created yet and the content manager is already
  // released.
  if (!view_)
    return make_error("failed to create the web view");
  // The back pointer that window_of_view reads; on_destroy clears it before this object can be
  // released.
  g_object_set_data(G_OBJECT(view_), kWindowKey, this);
  attach_ui_delegate(view_, context);

  window_ = GTK_WINDOW(gtk_window_new(GTK_WINDOW_TOPLEVEL));
  gtk_window_set_title(window_, options_.title.c_str());
  gtk_window_set_default_size(window_, static_cast<int>(options_.inner_size.width),
                              static_cast<int>(options_.inner_size.height));
  if (options_.min_inner_size) {
    GdkGeometry hints{};
    hints.min_width = static_cast<int>(options_.min_inner_size->width);
    hints.min_height = static_cast<int>(options_.min_inner_size->height);
    gtk_window_set_geometry_hints(window_, nullptr, &hints, GDK_HINT_MIN_SIZE);
  }
  if (options_.center)
    gtk_window_set_position(window_, GTK_WIN_POS_CENTER);

  // The view is packed at the end and expands, so a menu bar packed at the start by set_menu_bar
  // sits above it.
  box_ = gtk_box_new(GTK_ORIENTATION_VERTICAL, 0);
  gtk_container_add(GTK_CONTAINER(window_), box_);
  gtk_box_pack_end(GTK_BOX(box_), GTK_WIDGET(view_), TRUE, TRUE, 0);

  g_signal_connect(view_, "decide-policy", G_CALLBACK(on_decide_policy), this);
  g_signal_connect(view_, "create", G_CALLBACK(on_create), this);
  g_signal_connect(view_, "notify::title", G_CALLBACK(on_title), this);
  g_signal_connect(view_, "load-changed",
                   G_CALLBACK(+[](WebKitWebView *view, WebKitLoadEvent event, gpointer) {
                     if (event != WEBKIT_LOAD_FINISHED)
                       return;
                     const char *uri = webkit_web_view_get_uri(view);
                     log::target("shell")->info("load finished: {}", uri ? uri : "");
                   }),
                   nullptr);
  g_signal_connect(window_, "delete-event", G_CALLBACK(on_delete), this);
  g_signal_connect(window_, "destroy", G_CALLBACK(on_destroy), this);
  g_signal_connect(window_, "window-state-event", G_CALLBACK(on_state), this);
  g_signal_connect(window_, "configure-event", G_CALLBACK(on_configure), this);
  g_signal_connect(window_, "map-event", G_CALLBACK(on_map), this);

  // Recovery is hooked before the first load, so a crash during that load is already handled.
  recover_web_process(*this, start_url);

  webkit_web_view_load_uri(view_, start_url.c_str());
  return {};
}

void WebWindow::show() {
  gtk_widget_show_all(GTK_WIDGET(window_));
  // Focus goes to the view so that keys reach the page at once.
  gtk_widget_grab_focus(GTK_WIDGET(view_));
}

void WebWindow::set_menu_bar(GtkWidget *bar) {
  // A replaced bar is destroyed; passing null only removes the current one.
  if (menu_bar_)
    gtk_widget_destroy(menu_bar_);
  menu_bar_ = bar;
  if (!bar)
    return;
  gtk_box_pack_start(GTK_BOX(box_), bar, FALSE, FALSE, 0);
  // show_all in show covers only what the window holds by then, so a bar added to a visible window
  // is shown here.
  if (gtk_widget_get_visible(GTK_WIDGET(window_)))
    gtk_widget_show_all(bar);
}

App WebWindow::app() const {
  return App(app_.lock());
}

std::string WebWindow::title() const {
  const char *t = window_ ? gtk_window_get_title(window_) : nullptr;
  return t ? t : "";
}

void WebWindow::eval(const std::string &script) {
  if (!view_)
    return;
  // No callback is given: the result and any script error are not seen here.
  webkit_web_view_evaluate_javascript(view_, script.c_str(), static_cast<gssize>(script.size()), nullptr,
                                      nullptr, nullptr, nullptr, nullptr);
}

Result<void> WebWindow::navigate(const std::string &url) {
  if (!view_)
    return make_error("the web view is gone");
  webkit_web_view_load_uri(view_, url.c_str());
  return {};
}

std::string WebWindow::url() const {
  const char *u = view_ ? webkit_web_view_get_uri(view_) : nullptr;
  return u ? u : "";
}

Result<void> WebWindow::print() {
  return print_page(view_, window_);
}

Result<void> WebWindow::with_native_objects(std::function<void(NativeWebViewObjects &)> fn) {
  auto app = app_.lock();
  // Off the main thread, the call is posted to the main thread and success is returned at once.
  // There the window is looked up again by its label, so if it closed in the meantime it is
  // skipped and fn never runs.
  if (app && !app->on_main_thread()) {
    app->handle().run_on_main([core = app_, label = options_.label, fn = std::move(fn)]() mutable {
      auto c = core.lock();
      if (!c)
        return;
      if (auto it = c->windows.find(label); it != c->windows.end())
        (void)it->second->with_native_objects(std::move(fn));
    });
    return {};
  }
  // On the main thread, fn runs before this returns, with the view's native objects.
  NativeWebView *native = native_web_view(view_);
  if (!native)
    return make_error("the web view is gone");
  NativeWebViewObjects objects{native};
  fn(objects);
  return {};
}

// Example: when not fullscreen, set_fullscreen(true) leaves true pending. A quick
// set_fullscreen(false) matches the reported state, clears the pending value and asks to
// unfullscreen. on_state clears a pending value once the reported state matches it.
Result<void> WebWindow::set_fullscreen(bool on) {
  if (!window_)
    return make_error("the window is gone");
  // A request that the window manager has not answered yet counts: two toggles in a row must
  // end where they started. Asking for the reported state leaves nothing to wait for.
  if (on == fullscreen_)
    fullscreen_requested_.reset();
  else
    fullscreen_requested_ = on;
  if (on)
    gtk_window_fullscreen(window_);
  else
    gtk_window_unfullscreen(window_);
  return {};
}

Result<void> WebWindow::close() {
  if (!window_)
    return make_error("the window is gone");
  gtk_window_close(window_);
  return {};
}

void WebWindow::set_zoom(double level) {
  if (view_)
    webkit_web_view_set_zoom_level(view_, level);
}

double WebWindow::zoom() const {
  return view_ ? webkit_web_view_get_zoom_level(view_) : 1.0;
}

gboolean WebWindow::on_decide_policy(WebKitWebView *, WebKitPolicyDecision *decision,
                                     WebKitPolicyDecisionType type, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  // TRUE means the decision is taken here; FALSE leaves it to WebKit's default handling.
  if (type == WEBKIT_POLICY_DECISION_TYPE_RESPONSE) {
    // What the web view cannot show is downloaded, not dropped.
    auto *response = WEBKIT_RESPONSE_POLICY_DECISION(decision);
    // This happens only when a download handler is set; otherwise an unsupported type gets the
    // default policy.
    if (self->options_.on_download && !webkit_response_policy_decision_is_mime_type_supported(response)) {
      webkit_policy_decision_download(decision);
      return TRUE;
    }
    return FALSE;
  }
  if (type != WEBKIT_POLICY_DECISION_TYPE_NAVIGATION_ACTION &&
      type != WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION)
    return FALSE;
  auto *nav = WEBKIT_NAVIGATION_POLICY_DECISION(decision);
  WebKitNavigationAction *action = webkit_navigation_policy_decision_get_navigation_action(nav);
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  std::string url = uri ? uri : "";
  if (type == WEBKIT_POLICY_DECISION_TYPE_NEW_WINDOW_ACTION) {
    // The shell makes no second window: the request is reported and refused.
    if (self->options_.on_new_window)
      self->options_.on_new_window(url);
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  // A navigation is stopped only when a handler is set and returns false; with no handler, every
  // navigation goes on.
  if (self->options_.on_navigation && !self->options_.on_navigation(url)) {
    webkit_policy_decision_ignore(decision);
    return TRUE;
  }
  return FALSE;
}

GtkWidget *WebWindow::on_create(WebKitWebView *, WebKitNavigationAction *action, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  const char *uri = webkit_uri_request_get_uri(webkit_navigation_action_get_request(action));
  if (self->options_.on_new_window)
    self->options_.on_new_window(uri ? uri : "");
  // No view is returned, so no new web view is made; the URL is only reported.
  return nullptr;
}

void WebWindow::on_title(GObject *, GParamSpec *, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  const char *t = webkit_web_view_get_title(self->view_);
  if (self->options_.on_title_changed)
    self->options_.on_title_changed(*self, t ? t : "");
}

gboolean WebWindow::on_delete(GtkWidget *, GdkEvent *, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  if (auto app = self->app_.lock())
    app->emit_window_event(*self, WindowEventKind::close_requested);
  // FALSE lets GTK's default handling go on and destroy the window, so close_requested is only a
  // notice and cannot keep the window open here.
  return FALSE;
}

void WebWindow::on_destroy(GtkWidget *, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  // The pending resize report is removed first, so report_resize never runs on this object after
  // it is released.
  if (self->resize_report_ != 0)
    g_source_remove(std::exchange(self->resize_report_, 0));
  auto app = self->app_.lock();
  if (app)
    app->emit_window_event(*self, WindowEventKind::destroyed);
  // From here on, window_of_view returns null for this view.
  if (self->view_)
    g_object_set_data(G_OBJECT(self->view_), kWindowKey, nullptr);
  self->view_ = nullptr;
  self->window_ = nullptr;
  self->menu_bar_ = nullptr;
  if (app)
    app->window_destroyed(self->options_.label); // may release *self
}

gboolean WebWindow::on_state(GtkWidget *, GdkEventWindowState *event, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  self->fullscreen_ = event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN;
  if (self->fullscreen_requested_ == self->fullscreen_)
    self->fullscreen_requested_.reset();
  self->maximized_ = event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED;
  self->minimized_ = event->new_window_state & GDK_WINDOW_STATE_ICONIFIED;
  return FALSE;
}

bool WebWindow::take_size() {
  int width = 0, height = 0;
  gtk_window_get_size(window_, &width, &height);
  // Example: with 800x600 stored, reading 800x600 gives false, while reading 1024x600 gives true
  // and becomes the stored size.
  const bool changed = width != last_w_ || height != last_h_;
  last_w_ = width;
  last_h_ = height;
  return changed;
}

gboolean WebWindow::on_configure(GtkWidget *, GdkEventConfigure *event, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(self->window_));
  int frame_x = 0, frame_y = 0, client_x = 0, client_y = 0;
  gdk_window_get_origin(gdk, &client_x, &client_y);
  // The frame's origin comes from frame_origin when it finds one, otherwise from GDK's root
  // origin. Client minus frame gives the offset below: a client at (110, 130) and a frame at (100,
  // 100) give (10, 30).
  if (const auto frame = frame_origin(gdk, client_x, client_y))
    std::tie(frame_x, frame_y) = *frame;
  else
    gdk_window_get_root_origin(gdk, &frame_x, &frame_y);
  // Where the client is by this event. A window manager's synthetic event tells where it put the
  // client; the frame read when such an event is handled late may be elsewhere already. A real
  // event, which ICCCM window managers send alone for a move that comes with a resize (as when
  // maximizing), carries no root position: the client is where it is now.
  const int x = event->send_event ? event->x : client_x;
  const int y = event->send_event ? event->y : client_y;
  // The first event only records a position; a move is reported only when the position differs
  // from the last one recorded.
  const bool moved = self->reported_ && (x != self->reported_x_ || y != self->reported_y_);
  self->reported_ = true;
  self->reported_x_ = x;
  self->reported_y_ = y;
  // The client's offset in the frame changes with the frame (a maximized one may have no border).
  // It is taken when the event tells where the client still is; an event that is out of date had
  // the frame of the last one that was not.
  if (!self->frame_offset_ || (x == client_x && y == client_y))
    self->frame_offset_ = std::pair{client_x - frame_x, client_y - frame_y};
  auto app = self->app_.lock();
  // Until the first map nothing is reported, but the position and frame offset above are still
  // recorded, so the first move after mapping is measured from them.
  if (!app || !self->placed_)
    return FALSE;
  if (moved) {
    // The moved position is the frame's, in physical pixels. Example: x 110, an offset of 10 and a
    // scale factor of 2 give 200.
    const int scale = std::max(1, gtk_widget_get_scale_factor(GTK_WIDGET(self->window_)));
    self->moved_to_ =
        PhysicalPosition{(x - self->frame_offset_->first) * scale, (y - self->frame_offset_->second) * scale};
    app->emit_window_event(*self, WindowEventKind::moved);
  }
  // Some window managers send a maximize's new size before they announce the state; the size is
  // reported once the events queued with it are handled, so that it is not taken for a normal one.
  if (self->resize_report_ == 0)
    self->resize_report_ = g_idle_add(report_resize, self);
  return FALSE;
}

// Runs once per run of configure events, since on_configure adds it only when none is pending.
// Only a changed size is reported, and nothing once the window is gone.
gboolean WebWindow::report_resize(gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  // Cleared first, because the source ends when this returns and on_destroy must not remove it
  // again.
  self->resize_report_ = 0;
  auto app = self->app_.lock();
  if (app && self->window_ && self->take_size())
    app->emit_window_event(*self, WindowEventKind::resized);
  return G_SOURCE_REMOVE;
}

gboolean WebWindow::on_map(GtkWidget *, GdkEvent *, gpointer data) {
  auto *self = static_cast<WebWindow *>(data);
  if (self->placed_)
    return FALSE;
  // The size at the first map is recorded without a report, so a later report names a resize only
  // if the size has changed since.
  self->placed_ = true;
  self->take_size();
  return FALSE;
}

WebWindow *window_of_view(WebKitWebView *view) {
  // Returns null for a null view, for a view not built by a WebWindow, or for one whose window was
  // destroyed.
  return view ? static_cast<WebWindow *>(g_object_get_data(G_OBJECT(view), kWindowKey)) : nullptr;
}

} // namespace shell::gtk
