// The permission definitions: the nine core command groups, "core", and the components.

#include "src/lib/yetki_tanimlari.h"

#include <initializer_list>
#include <string>
#include <string_view>

namespace kovrem {

namespace {

using shell::acl::Definition;
using shell::acl::Permission;
using shell::acl::PermissionSet;
using Names = std::initializer_list<std::string_view>;

// "set_webview_zoom" -> "set-webview-zoom"
std::string kebab(std::string_view command) {
  // Only underscores change: "set_webview_zoom" becomes "set-webview-zoom".
  std::string out(command);
  for (char &c : out)
    if (c == '_')
      c = '-';
  return out;
}

Permission allow(std::string_view command) {
  // The command is the only entry in the second field; the other two lists stay empty.
  return Permission{"allow-" + kebab(command), {std::string(command)}, {}, {}};
}

Permission deny(std::string_view command) {
  // The mirror of allow: the command goes in the third field instead.
  return Permission{"deny-" + kebab(command), {}, {std::string(command)}, {}};
}

// The set is named "default" and its second field is empty. Its members are permission names
// inside the definition, or, in core, qualified "group:default" names.
PermissionSet default_set(std::initializer_list<std::string> members) {
  return PermissionSet{"default", "", std::vector<std::string>(members)};
}

// A definition with an "allow-" and a "deny-" permission per command; its default set allows
// `defaults`.
Definition per_command(Names commands, Names defaults) {
  // Permissions are pushed in command order, an allow followed by a deny; for example, four
  // commands give eight permissions.
  Definition definition;
  for (std::string_view command : commands) {
    definition.permissions.push_back(allow(command));
    definition.permissions.push_back(deny(command));
  }
  PermissionSet set{"default", "", {}};
  for (std::string_view command : defaults)
    set.permissions.push_back("allow-" + kebab(command));
  definition.default_set = std::move(set);
  return definition;
}

// A core group whose default set allows all of its commands.
Definition whole_group(Names commands) {
  // For example, event() yields 8 permissions and a default set of 4.
  return per_command(commands, commands);
}

Definition app() {
  // 15 commands give 30 permissions. The default set allows 8 of them: queries and listener
  // registration. Calls such as app_hide need their allow permission granted by name.
  return per_command({"app_hide", "app_show", "bundle_type", "default_window_icon",
                      "fetch_data_store_identifiers", "identifier", "name", "register_listener",
                      "remove_data_store", "remove_listener", "set_app_theme", "set_dock_visibility",
                      "supports_multiple_windows", "toolkit_version", "version"},
                     {"bundle_type", "identifier", "name", "register_listener", "remove_listener",
                      "supports_multiple_windows", "toolkit_version", "version"});
}

Definition event() {
  return whole_group({"emit", "emit_to", "listen", "unlisten"});
}

Definition image() {
  return whole_group({"from_bytes", "from_path", "new", "rgba", "size"});
}

Definition menu() {
  // All 22 menu commands are allowed by default.
  return whole_group({"append",
                      "create_default",
                      "get",
                      "insert",
                      "is_checked",
                      "is_enabled",
                      "items",
                      "new",
                      "popup",
                      "prepend",
                      "remove",
                      "remove_at",
                      "set_accelerator",
                      "set_as_app_menu",
                      "set_as_help_menu_for_nsapp",
                      "set_as_window_menu",
                      "set_as_windows_menu_for_nsapp",
                      "set_checked",
                      "set_enabled",
                      "set_icon",
                      "set_text",
                      "text"});
}

Definition path() {
  return whole_group(
      {"basename", "dirname", "extname", "is_absolute", "join", "normalize", "resolve", "resolve_directory"});
}

Definition resources() {
  return whole_group({"close"});
}

Definition tray() {
  // All 12 tray commands are allowed by default.
  return whole_group({"get_by_id", "new", "remove_by_id", "set_icon", "set_icon_as_template",
                      "set_icon_with_as_template", "set_menu", "set_show_menu_on_left_click",
                      "set_temp_dir_path", "set_title", "set_tooltip", "set_visible"});
}

Definition webview() {
  // Of 18 commands, the default set allows only the two queries, get_all_webviews and
  // internal_toggle_devtools. Print, creation and data clearing are left out.
  return per_command({"clear_all_browsing_data", "create_webview", "create_webview_window",
                      "get_all_webviews", "internal_toggle_devtools", "print", "reparent",
                      "set_webview_auto_resize", "set_webview_background_color", "set_webview_focus",
                      "set_webview_position", "set_webview_size", "set_webview_zoom", "webview_close",
                      "webview_hide", "webview_position", "webview_show", "webview_size"},
                     {"get_all_webviews", "internal_toggle_devtools", "webview_position", "webview_size"});
}

Definition window() {
  // The default set allows 28 of these commands: the queries plus internal_toggle_maximize. Every
  // command that moves, resizes, closes or changes the window needs its allow permission named.
  return per_command(
      {"activity_name",
       "available_monitors",
       "center",
       "close",
       "create",
       "current_monitor",
       "cursor_position",
       "destroy",
       "get_all_windows",
       "hide",
       "inner_position",
       "inner_size",
       "internal_on_mousedown",
       "internal_on_mousemove",
       "internal_toggle_maximize",
       "is_always_on_top",
       "is_closable",
       "is_decorated",
       "is_enabled",
       "is_focused",
       "is_fullscreen",
       "is_maximizable",
       "is_maximized",
       "is_minimizable",
       "is_minimized",
       "is_resizable",
       "is_visible",
       "maximize",
       "minimize",
       "monitor_from_point",
       "outer_position",
       "outer_size",
       "primary_monitor",
       "request_user_attention",
       "scale_factor",
       "scene_identifier",
       "set_always_on_bottom",
       "set_always_on_top",
       "set_background_color",
       "set_badge_count",
       "set_badge_label",
       "set_closable",
       "set_content_protected",
       "set_cursor_grab",
       "set_cursor_icon",
       "set_cursor_position",
       "set_cursor_visible",
       "set_decorations",
       "set_effects",
       "set_enabled",
       "set_focus",
       "set_fullscreen",
       "set_icon",
       "set_ignore_cursor_events",
       "set_max_size",
       "set_maximizable",
       "set_min_size",
       "set_minimizable",
       "set_overlay_icon",
       "set_position",
       "set_progress_bar",
       "set_resizable",
       "set_shadow",
       "set_size",
       "set_size_constraints",
       "set_skip_taskbar",
       "set_theme",
       "set_title",
       "set_title_bar_style",
       "set_visible_on_all_workspaces",
       "show",
       "start_dragging",
       "start_resize_dragging",
       "theme",
       "title",
       "toggle_maximize",
       "unmaximize",
       "unminimize"},
      {"activity_name",      "available_monitors", "current_monitor", "cursor_position",
       "get_all_windows",    "inner_position",     "inner_size",      "internal_toggle_maximize",
       "is_always_on_top",   "is_closable",        "is_decorated",    "is_enabled",
       "is_focused",         "is_fullscreen",      "is_maximizable",  "is_maximized",
       "is_minimizable",     "is_minimized",       "is_resizable",    "is_visible",
       "monitor_from_point", "outer_position",     "outer_size",      "primary_monitor",
       "scale_factor",       "scene_identifier",   "theme",           "title"});
}

// The set that the capability grants: the default sets of the nine core groups.
Definition core() {
  // This definition has no permissions of its own. Its members name other definitions as
  // "key:default", so they must match the keys used in YETKI_TANIMLARI.
  Definition definition;
  definition.default_set = default_set({"core:path:default", "core:event:default", "core:window:default",
                                        "core:webview:default", "core:app:default", "core:image:default",
                                        "core:resources:default", "core:menu:default", "core:tray:default"});
  return definition;
}

Definition opener() {
  // per_command's empty default set is replaced below. The result allows open_url and
  // reveal_item_in_dir but not open_path.
  Definition definition = per_command({"open_path", "open_url", "reveal_item_in_dir"}, {});
  Permission urls{"allow-default-urls", {}, {}, {}};
  for (const char *url : {"mailto:*", "tel:*", "http://*", "https://*"})
    urls.scope.allow.push_back(nlohmann::json{{"url", url}});
  definition.permissions.push_back(std::move(urls));
  definition.default_set = default_set({"allow-open-url", "allow-reveal-item-in-dir", "allow-default-urls"});
  return definition;
}

Definition updater() {
  Definition definition = per_command({"check", "download", "download_and_install", "install"}, {});
  // All four updater commands are allowed by default.
  definition.default_set =
      default_set({"allow-check", "allow-download", "allow-install", "allow-download-and-install"});
  return definition;
}

Definition window_state() {
  // Every command of window_state, and in log() its single command, is its own default.
  return per_command({"filename", "restore_state", "save_window_state"},
                     {"filename", "restore_state", "save_window_state"});
}

Definition log() {
  return per_command({"log"}, {"log"});
}

} // namespace

shell::acl::Definitions YETKI_TANIMLARI() {
  shell::acl::Definitions definitions;
  // The keys here are the names that permission references use; renaming one means changing core's
  // default set and any capability that names it.
  definitions.emplace("core", core());
  definitions.emplace("core:app", app());
  definitions.emplace("core:event", event());
  definitions.emplace("core:image", image());
  definitions.emplace("core:menu", menu());
  definitions.emplace("core:path", path());
  definitions.emplace("core:resources", resources());
  definitions.emplace("core:tray", tray());
  definitions.emplace("core:webview", webview());
  definitions.emplace("core:window", window());
  definitions.emplace("opener", opener());
  definitions.emplace("updater", updater());
  definitions.emplace("window-state", window_state());
  definitions.emplace("log", log());
  return definitions;
}

} // namespace kovrem
