#include "leaving.h"

#include "app_core.h"
#include "menu_bar.h"
#include "shell/log.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

constexpr const char *kLeavingKey = "shell-leaving";
// How often a request waiting for the dialogs to go looks again.
constexpr guint kRetryMs = 20;

// The application's window that `top` is, or that `top` stands over (a dialog transient for it,
// directly or through another dialog); null for anything else.
GtkWindow *owning_window(detail::AppCore &core, GtkWidget *top) {
  for (GtkWidget *w = top; w && GTK_IS_WINDOW(w);
       w = GTK_WIDGET(gtk_window_get_transient_for(GTK_WINDOW(w)))) {
    for (const auto &[label, window] : core.windows)
      if (window->gtk_window() && GTK_WIDGET(window->gtk_window()) == w)
        return window->gtk_window();
  }
  return nullptr;
}

// True when a window other than `window` holds the grab of its group.
bool held_by_dialog(GtkWindow *window) {
  GtkWidget *grab = gtk_window_group_get_current_grab(gtk_window_get_group(window));
  return grab && gtk_widget_get_toplevel(grab) != GTK_WIDGET(window);
}

bool is_leave_key(const detail::AppCore &core, const GdkEventKey &key) {
  const guint keyval = gdk_keyval_to_lower(key.keyval);
  const auto mods = static_cast<GdkModifierType>(key.state & gtk_accelerator_get_default_mod_mask());
  for (const auto &accel : leave_accelerators(core.menu))
    if (accel.accel_key == keyval && accel.accel_mods == mods)
      return true;
  return false;
}

// A close request or a leave key, held until no dialog over the window holds the grab.
struct Held {
  GtkWindow *window; // weak: null once the window is gone
  GdkEvent *key;     // null for the close request
};

void free_held(gpointer data) {
  auto *held = static_cast<Held *>(data);
  if (held->window)
    g_object_remove_weak_pointer(G_OBJECT(held->window), reinterpret_cast<gpointer *>(&held->window));
  if (held->key)
    gdk_event_free(held->key);
  delete held;
}

gboolean deliver_held(gpointer data) {
  auto *held = static_cast<Held *>(data);
  if (!held->window)
    return G_SOURCE_REMOVE;
  if (held_by_dialog(held->window)) {
    end_dialogs(held->window); // one the page opened meanwhile
    return G_SOURCE_CONTINUE;
  }
  if (held->key)
    gtk_window_activate_key(held->window, &held->key->key);
  else
    gtk_window_close(held->window);
  return G_SOURCE_REMOVE;
}

void leave_later(GtkWindow *window, const GdkEvent *key) {
  log::target("shell")->info("leaving while a dialog is open: the dialogs are answered as cancelled");
  end_dialogs(window);
  auto *held = new Held{window, key ? gdk_event_copy(key) : nullptr};
  g_object_add_weak_pointer(G_OBJECT(window), reinterpret_cast<gpointer *>(&held->window));
  g_timeout_add_full(G_PRIORITY_DEFAULT, kRetryMs, deliver_held, held, free_held);
}

// True when the event was taken: a close request for an application window, or one of its leave
// keys, while a dialog over it holds the grab.
bool take_leave_request(detail::AppCore &core, GdkEvent *event) {
  GtkWidget *widget = gtk_get_event_widget(event);
  if (!widget)
    return false;
  GtkWidget *top = gtk_widget_get_toplevel(widget);
  GtkWindow *window = owning_window(core, top);
  if (!window || !held_by_dialog(window))
    return false;
  if (event->type == GDK_DELETE) {
    if (top != GTK_WIDGET(window))
      return false; // a dialog's own close stays with the dialog
    leave_later(window, nullptr);
    return true;
  }
  if (!is_leave_key(core, event->key))
    return false;
  leave_later(window, event);
  return true;
}

struct Guard {
  std::weak_ptr<detail::AppCore> core;
};

void guard_event(GdkEvent *event, gpointer data) {
  if (event->type == GDK_DELETE || event->type == GDK_KEY_PRESS) {
    auto core = static_cast<Guard *>(data)->core.lock();
    if (core && take_leave_request(*core, event))
      return;
  }
  gtk_main_do_event(event);
}

// The window's dialogs, including those over its dialogs (a print dialog's file chooser).
bool stands_over(GtkWindow *dialog, GtkWindow *window) {
  for (GtkWindow *w = gtk_window_get_transient_for(dialog); w; w = gtk_window_get_transient_for(w))
    if (w == window)
      return true;
  return false;
}

} // namespace

void install_leave_guard(std::weak_ptr<detail::AppCore> core) {
  gdk_event_handler_set(guard_event, new Guard{std::move(core)},
                        [](gpointer data) { delete static_cast<Guard *>(data); });
}

void end_dialogs(GtkWindow *window) {
  if (!window)
    return;
  g_object_set_data(G_OBJECT(window), kLeavingKey, GINT_TO_POINTER(1));
  // An answer may destroy other windows of the list (a dialog over the dialog): hold them all.
  GList *toplevels = gtk_window_list_toplevels();
  g_list_foreach(
      toplevels, [](gpointer w, gpointer) { g_object_ref(w); }, nullptr);
  for (GList *l = toplevels; l; l = l->next) {
    auto *dialog = GTK_WINDOW(l->data);
    if (GTK_IS_DIALOG(dialog) && gtk_widget_get_visible(GTK_WIDGET(dialog)) && stands_over(dialog, window))
      gtk_dialog_response(GTK_DIALOG(dialog), GTK_RESPONSE_DELETE_EVENT);
  }
  g_list_free_full(toplevels, g_object_unref);
}

bool is_leaving(GtkWindow *window) {
  return window && g_object_get_data(G_OBJECT(window), kLeavingKey);
}

} // namespace shell::gtk
