/*
 * Builds a GTK menu bar from a shell Menu and answers its items. Custom accelerators are all
 * checked before anything is built. Then one accel group is attached to the window, and the bar's
 * destroy handler detaches it again. Each entry's activate signal carries an ItemAction: custom
 * items report their id to the app core, and predefined items run here through
 * activate_predefined. Predefined items take fixed standard keys, some bound to the entry and some
 * only shown. leave_accelerators reports the bound keys of the quit and close items.
 */
#include "menu_bar.h"

#include <cctype>
#include <sstream>

#include "app_core.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

// Owned by the entry's activate handler and deleted with it. The weak app makes a menu that
// outlives the core do nothing. The item is a copy, so later changes to the Menu do not reach it.
struct ItemAction {
  std::weak_ptr<detail::AppCore> app;
  GtkWindow *window;
  MenuItem item;
};

// Linear search over the app's windows; null when the GtkWindow is not one of them.
WebWindow *find_window(detail::AppCore &app, GtkWindow *gtk_window) {
  for (auto &[label, w] : app.windows)
    if (w->gtk_window() == gtk_window)
      return w.get();
  return nullptr;
}

// A no-op when the window was not found or has no web view yet.
void run_editing(WebWindow *w, const char *command) {
  if (w && w->web_view())
    webkit_web_view_execute_editing_command(w->web_view(), command);
}

// `w` is only needed for the editing items, so a null `w` leaves the other items working.
void activate_predefined(detail::AppCore &app, GtkWindow *gtk_window, PredefinedItem which) {
  WebWindow *w = find_window(app, gtk_window);
  switch (which) {
  case PredefinedItem::about:
    app.show_about(gtk_window);
    break;
  case PredefinedItem::hide:
    // Hide iconifies every window of the application, not only the one whose menu was used.
    for (auto &[label, win] : app.windows)
      gtk_window_iconify(win->gtk_window());
    break;
  case PredefinedItem::hide_others:
    break; // other applications are not ours to hide here
  case PredefinedItem::show_all:
    for (auto &[label, win] : app.windows)
      gtk_window_present(win->gtk_window());
    break;
  case PredefinedItem::quit:
    app.request_exit(0);
    break;
  case PredefinedItem::undo:
    run_editing(w, WEBKIT_EDITING_COMMAND_UNDO);
    break;
  case PredefinedItem::redo:
    run_editing(w, WEBKIT_EDITING_COMMAND_REDO);
    break;
  case PredefinedItem::cut:
    run_editing(w, WEBKIT_EDITING_COMMAND_CUT);
    break;
  case PredefinedItem::copy:
    run_editing(w, WEBKIT_EDITING_COMMAND_COPY);
    break;
  case PredefinedItem::paste:
    run_editing(w, WEBKIT_EDITING_COMMAND_PASTE);
    break;
  case PredefinedItem::select_all:
    run_editing(w, WEBKIT_EDITING_COMMAND_SELECT_ALL);
    break;
  case PredefinedItem::minimize:
    gtk_window_iconify(gtk_window);
    break;
  case PredefinedItem::maximize:
    // Maximize toggles: a maximized window is restored instead.
    if (gtk_window_is_maximized(gtk_window))
      gtk_window_unmaximize(gtk_window);
    else
      gtk_window_maximize(gtk_window);
    break;
  case PredefinedItem::close_window:
    gtk_window_close(gtk_window);
    break;
  }
}

// Standard key equivalents; `bound` says whether the menu owns the key (editing keys stay with
// the web view, so their accelerators are only shown).
struct Standard {
  const char *accel;
  bool bound;
};

// Items without a case here (about, show_all, maximize) get no key at all.
Standard standard_accelerator(PredefinedItem which) {
  switch (which) {
  case PredefinedItem::hide:
    return {"<Control>h", true};
  case PredefinedItem::hide_others:
    return {"<Control><Alt>h", true};
  case PredefinedItem::quit:
    return {"<Control>q", true};
  case PredefinedItem::undo:
    return {"<Control>z", false};
  case PredefinedItem::redo:
    return {"<Control><Shift>z", false};
  case PredefinedItem::cut:
    return {"<Control>x", false};
  case PredefinedItem::copy:
    return {"<Control>c", false};
  case PredefinedItem::paste:
    return {"<Control>v", false};
  case PredefinedItem::select_all:
    return {"<Control>a", false};
  case PredefinedItem::minimize:
    return {"<Control>m", true};
  case PredefinedItem::close_window:
    return {"<Control>w", true};
  default:
    return {nullptr, false};
  }
}

} // namespace

// The last '+'-separated part is the key, and every part before it must be a known modifier,
// matched without regard to case. For example, "CmdOrCtrl+Shift+K" gives CONTROL|SHIFT and the
// keyval of 'k'. Empty text gives no parts and false. Outputs are zeroed first, so a failed parse
// leaves key 0.
bool parse_accelerator(const std::string &text, guint *key, GdkModifierType *mods) {
  *key = 0;
  *mods = static_cast<GdkModifierType>(0);
  std::stringstream in(text);
  std::string part;
  std::vector<std::string> parts;
  while (std::getline(in, part, '+'))
    parts.push_back(part);
  if (text.ends_with("++"))
    parts.push_back("+");
  if (parts.empty())
    return false;
  unsigned m = 0;
  // `i + 1 < size` stops before the last part, which is the key.
  for (std::size_t i = 0; i + 1 < parts.size(); ++i) {
    std::string p = parts[i];
    for (auto &c : p)
      c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (p == "cmdorctrl" || p == "commandorcontrol" || p == "ctrl" || p == "control")
      m |= GDK_CONTROL_MASK;
    else if (p == "cmd" || p == "command" || p == "super" || p == "meta")
      m |= GDK_SUPER_MASK;
    else if (p == "shift")
      m |= GDK_SHIFT_MASK;
    else if (p == "alt" || p == "option")
      m |= GDK_MOD1_MASK;
    else
      return false;
  }
  const std::string &k = parts.back();
  guint keyval = 0;
  // A single character is lowered, so "Ctrl+A" and "Ctrl+a" bind the same key. Longer names such
  // as "F5" go through GDK's keyval names unchanged.
  if (k.size() == 1)
    keyval = gdk_unicode_to_keyval(static_cast<guint32>(std::tolower(static_cast<unsigned char>(k[0]))));
  else
    keyval = gdk_keyval_from_name(k.c_str());
  // An unknown name yields 0 or VoidSymbol; either makes the whole accelerator unreadable.
  if (keyval == 0 || keyval == GDK_KEY_VoidSymbol)
    return false;
  *key = keyval;
  *mods = static_cast<GdkModifierType>(m);
  return true;
}

// Only predefined quit and close_window items count, with their standard bound keys (Ctrl+Q,
// Ctrl+W). Custom accelerators are never included, and an item listed twice gives its key twice.
std::vector<GtkAccelKey> leave_accelerators(const Menu &menu) {
  std::vector<GtkAccelKey> keys;
  for (const auto &sub : menu.submenus)
    for (const auto &item : sub.items) {
      if (item.kind != MenuItem::Kind::predefined ||
          (item.predefined != PredefinedItem::quit && item.predefined != PredefinedItem::close_window))
        continue;
      const Standard s = standard_accelerator(item.predefined);
      GtkAccelKey key{};
      // Unbound or keyless items leave accel_key at 0 and are skipped just below.
      if (s.accel && s.bound)
        gtk_accelerator_parse(s.accel, &key.accel_key, &key.accel_mods);
      if (key.accel_key)
        keys.push_back(key);
    }
  return keys;
}

GtkWidget *build_menu_bar(const std::shared_ptr<detail::AppCore> &app, const Menu &menu, GtkWindow *window) {
  // Every accelerator is read before anything is built, so a failure leaves the window untouched.
  for (const auto &sub : menu.submenus)
    for (const auto &item : sub.items) {
      guint key = 0;
      GdkModifierType mods{};
      if (item.kind == MenuItem::Kind::custom && !item.accelerator.empty() &&
          !parse_accelerator(item.accelerator, &key, &mods))
        return nullptr;
    }

  // The accelerators live as long as the bar, which is a child of `window` from now on and so
  // goes before it: a replaced bar takes its group off the window.
  GtkAccelGroup *accels = gtk_accel_group_new();
  gtk_window_add_accel_group(window, accels);
  // The window is stored on the group so that the bar's destroy handler can find it. Stealing the
  // data there detaches the group at most once.
  g_object_set_data(G_OBJECT(accels), "shell-menu-window", window);
  GtkWidget *bar = gtk_menu_bar_new();
  // The handler's data is the reference from gtk_accel_group_new; the closure's notify drops it
  // when the handler goes with the bar.
  g_signal_connect_data(
      bar, "destroy", G_CALLBACK(+[](GtkWidget *, gpointer data) {
        auto *group = GTK_ACCEL_GROUP(data);
        if (auto *owner = static_cast<GtkWindow *>(g_object_steal_data(G_OBJECT(group), "shell-menu-window")))
          gtk_window_remove_accel_group(owner, group);
      }),
      accels, [](gpointer data, GClosure *) { g_object_unref(data); }, static_cast<GConnectFlags>(0));

  for (const auto &sub : menu.submenus) {
    GtkWidget *top = gtk_menu_item_new_with_label(sub.text.c_str());
    GtkWidget *list = gtk_menu_new();
    // Each submenu shares the bar's group so that its entries display their accelerators.
    gtk_menu_set_accel_group(GTK_MENU(list), accels);
    gtk_widget_set_sensitive(top, sub.enabled);
    for (const auto &item : sub.items) {
      if (item.kind == MenuItem::Kind::separator) {
        gtk_menu_shell_append(GTK_MENU_SHELL(list), gtk_separator_menu_item_new());
        continue;
      }
      GtkWidget *entry = gtk_menu_item_new_with_label(item.text.c_str());
      gtk_widget_set_sensitive(entry, item.enabled);
      guint key = 0;
      GdkModifierType mods{};
      if (item.kind == MenuItem::Kind::custom && !item.accelerator.empty()) {
        // The result is ignored because the first pass already proved every custom accelerator
        // parses.
        parse_accelerator(item.accelerator, &key, &mods);
        gtk_widget_add_accelerator(entry, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
      } else if (item.kind == MenuItem::Kind::predefined) {
        Standard s = standard_accelerator(item.predefined);
        if (s.accel) {
          gtk_accelerator_parse(s.accel, &key, &mods);
          // A bound key activates the entry. An unbound one is only drawn in the label, leaving
          // the key press to the web view (Ctrl+C still copies in the page).
          if (s.bound)
            gtk_widget_add_accelerator(entry, "activate", accels, key, mods, GTK_ACCEL_VISIBLE);
          else
            gtk_accel_label_set_accel(GTK_ACCEL_LABEL(gtk_bin_get_child(GTK_BIN(entry))), key, mods);
        }
      }
      // One ItemAction per entry, freed by the closure's destroy notify when the handler is
      // disconnected.
      auto *action = new ItemAction{app, window, item};
      g_signal_connect_data(
          entry, "activate", G_CALLBACK(+[](GtkMenuItem *, gpointer data) {
            auto *a = static_cast<ItemAction *>(data);
            auto core = a->app.lock();
            if (!core)
              return;
            // Custom items only report their id. Predefined ones act on the window the bar was
            // built for, not on whichever window has focus.
            if (a->item.kind == MenuItem::Kind::custom)
              core->menu_item_chosen(a->item.id);
            else
              activate_predefined(*core, a->window, a->item.predefined);
          }),
          action, [](gpointer data, GClosure *) { delete static_cast<ItemAction *>(data); },
          static_cast<GConnectFlags>(0));
      gtk_menu_shell_append(GTK_MENU_SHELL(list), entry);
    }
    gtk_menu_item_set_submenu(GTK_MENU_ITEM(top), list);
    gtk_menu_shell_append(GTK_MENU_SHELL(bar), top);
  }
  return bar;
}

// Three submenus: the application's own, Edit and Window. Of their items, only about and maximize
// have no standard key.
Menu default_menu(const std::string &app_name) {
  Menu m;
  m.submenus.push_back(
      {app_name,
       {MenuItem::standard(PredefinedItem::about, "About " + app_name), MenuItem::separator(),
        MenuItem::standard(PredefinedItem::quit, "Quit " + app_name)}});
  m.submenus.push_back(
      {"Edit",
       {MenuItem::standard(PredefinedItem::undo, "Undo"), MenuItem::standard(PredefinedItem::redo, "Redo"),
        MenuItem::separator(), MenuItem::standard(PredefinedItem::cut, "Cut"),
        MenuItem::standard(PredefinedItem::copy, "Copy"), MenuItem::standard(PredefinedItem::paste, "Paste"),
        MenuItem::standard(PredefinedItem::select_all, "Select All")}});
  m.submenus.push_back({"Window",
                        {MenuItem::standard(PredefinedItem::minimize, "Minimize"),
                         MenuItem::standard(PredefinedItem::maximize, "Maximize"), MenuItem::separator(),
                         MenuItem::standard(PredefinedItem::close_window, "Close Window")}});
  return m;
}

} // namespace shell::gtk
