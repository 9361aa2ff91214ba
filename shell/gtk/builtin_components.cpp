/*
 * Registers the shell's built-in command groups on the app core, each a BuiltinGroup whose table
 * maps a command name to a handler lambda. A call enters through the group's command(), which
 * finds the handler, parses the call's JSON arguments, and runs the handler with the app, the
 * call, those arguments and the responder. Handlers either resolve with a serialized JSON value
 * through answer() or reject with a message. Window commands act on the window that sent the call,
 * found by its label. Some groups are registered with empty tables and so handle no command.
 */
#include "builtin_components.h"

#include <filesystem>
#include <map>

#include <nlohmann/json.hpp>

#include "app_core.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

using json = nlohmann::json;
using Handler = std::function<void(App &, const CommandCall &, const json &args, const Responder &)>;

// A component whose commands are a fixed name-to-handler table, given at construction and never
// changed afterwards.
class BuiltinGroup final : public Component {
public:
  BuiltinGroup(std::string name, std::map<std::string, Handler> handlers)
      : name_(std::move(name)), handlers_(std::move(handlers)) {}

  std::string name() const override { return name_; }

  // Returns false only for a command missing from the table. Once a handler runs it returns true,
  // whether that handler resolved or rejected.
  bool command(App &app, const CommandCall &call, const Responder &reply) override {
    auto it = handlers_.find(call.command);
    if (it == handlers_.end())
      return false;
    // With exceptions off, bad JSON yields a discarded value instead of throwing, and it is
    // replaced by an empty object. Handlers then see malformed arguments as missing ones, never as
    // a parse error.
    json args = json::parse(call.args_json, nullptr, false);
    if (args.is_discarded())
      args = json::object();
    it->second(app, call, args, reply);
    return true;
  }

private:
  std::string name_;
  std::map<std::string, Handler> handlers_;
};

// A successful answer is always the JSON text of `value`. A string therefore comes out quoted, and
// nullptr comes out as null.
void answer(const Responder &reply, const json &value) {
  reply.resolve(value.dump());
}

// Finds the window by the label the call came from, giving an empty pointer when there is none.
// The static cast does no type check, so it relies on every window the app holds being a
// WebWindow.
std::shared_ptr<WebWindow> sender(App &app, const CommandCall &call) {
  auto w = app.window(call.window_label);
  return std::static_pointer_cast<WebWindow>(w);
}

// Window queries on the sending window; `fn` gets the window and returns the answer.
Handler window_query(std::function<json(WebWindow &)> fn) {
  // Rejects when the window is missing or its GTK window is gone, so `fn` is only ever called with
  // a live GtkWindow.
  return [fn = std::move(fn)](App &app, const CommandCall &call, const json &, const Responder &reply) {
    auto w = sender(app, call);
    if (!w || !w->gtk_window())
      return reply.reject("window not found");
    answer(reply, fn(*w));
  };
}

// Converts GTK's logical pixels to physical ones: an 800x600 window at scale 2 answers width 1600
// and height 1200.
json size_of(int w, int h, int scale) {
  return {{"width", w * scale}, {"height", h * scale}};
}

// Gives the string argument `name`, or an empty string when it is absent or not a string. The path
// commands therefore work on an empty path instead of rejecting.
std::string arg_text(const json &args, const char *name) {
  auto it = args.find(name);
  return it != args.end() && it->is_string() ? it->get<std::string>() : std::string();
}

} // namespace

// Each add() appends one group to core.components, in the order the groups are listed below.
void register_builtin_components(detail::AppCore &core) {
  auto add = [&](std::string name, std::map<std::string, Handler> handlers) {
    core.components.push_back(std::make_unique<BuiltinGroup>(std::move(name), std::move(handlers)));
  };

  add("app",
      {
          {"name", [](App &app, const CommandCall &, const json &,
                      const Responder &r) { answer(r, app.context().package.name); }},
          {"version", [](App &app, const CommandCall &, const json &,
                         const Responder &r) { answer(r, app.context().package.version.to_string()); }},
          {"identifier", [](App &app, const CommandCall &, const json &,
                            const Responder &r) { answer(r, app.context().config.identifier); }},
          {"bundle_type",
           [](App &, const CommandCall &, const json &, const Responder &r) { answer(r, "app"); }},
          {"supports_multiple_windows",
           [](App &, const CommandCall &, const json &, const Responder &r) { answer(r, true); }},
      });
  add("event", {});
  add("image", {});
  add("menu", {});
  // Every path command is lexical, through std::filesystem path operations; none of them reads the
  // disk.
  add("path", {
                  {"basename",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     answer(r, std::filesystem::path(arg_text(a, "path")).filename().string());
                   }},
                  {"dirname",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     answer(r, std::filesystem::path(arg_text(a, "path")).parent_path().string());
                   }},
                  {"extname",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     // extension() keeps the leading dot, which is then cut off: "a/b.tar.gz"
                     // gives ".gz" and answers "gz". ".bashrc" and "a/b" have no extension and
                     // answer an empty string.
                     std::string ext = std::filesystem::path(arg_text(a, "path")).extension().string();
                     answer(r, ext.empty() ? ext : ext.substr(1));
                   }},
                  {"is_absolute",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     answer(r, std::filesystem::path(arg_text(a, "path")).is_absolute());
                   }},
                  {"normalize",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     answer(r, std::filesystem::path(arg_text(a, "path")).lexically_normal().string());
                   }},
                  {"join",
                   [](App &, const CommandCall &, const json &a, const Responder &r) {
                     // Starts from an empty path and appends each string item, skipping items that
                     // are not strings. An absolute item replaces everything before it, so ["a",
                     // "/b", "c"] gives "/b/c". A missing "paths" array answers an empty string.
                     std::filesystem::path p;
                     if (auto it = a.find("paths"); it != a.end() && it->is_array())
                       for (const auto &part : *it)
                         if (part.is_string())
                           p /= part.get<std::string>();
                     answer(r, p.string());
                   }},
              });
  add("resources", {});
  add("webview", {
                     {"set_webview_zoom",
                      [](App &app, const CommandCall &call, const json &a, const Responder &r) {
                        auto w = sender(app, call);
                        auto v = a.find("value");
                        // Rejects when the sender is gone, or when "value" is missing or not
                        // numeric. Integer values pass too and are read as double. Success answers
                        // null.
                        if (!w || v == a.end() || !v->is_number())
                          return r.reject("invalid zoom request");
                        w->set_zoom(v->get<double>());
                        answer(r, nullptr);
                      }},
                     {"print",
                      [](App &app, const CommandCall &call, const json &, const Responder &r) {
                        auto w = sender(app, call);
                        if (!w)
                          return r.reject("window not found");
                        // The print error's text goes to reject unchanged.
                        if (auto res = w->print(); !res)
                          return r.reject(res.error().text);
                        answer(r, nullptr);
                      }},
                 });
  add("window", {
                    {"title", window_query([](WebWindow &w) { return json(w.title()); })},
                    {"is_fullscreen", window_query([](WebWindow &w) { return json(w.is_fullscreen()); })},
                    {"is_maximized", window_query([](WebWindow &w) { return json(w.is_maximized()); })},
                    {"is_minimized", window_query([](WebWindow &w) { return json(w.is_minimized()); })},
                    {"is_visible", window_query([](WebWindow &w) {
                       return json(static_cast<bool>(gtk_widget_get_visible(GTK_WIDGET(w.gtk_window()))));
                     })},
                    {"is_decorated", window_query([](WebWindow &w) {
                       return json(static_cast<bool>(gtk_window_get_decorated(w.gtk_window())));
                     })},
                    {"is_resizable", window_query([](WebWindow &w) {
                       return json(static_cast<bool>(gtk_window_get_resizable(w.gtk_window())));
                     })},
                    {"is_focused", window_query([](WebWindow &w) {
                       return json(static_cast<bool>(gtk_window_is_active(w.gtk_window())));
                     })},
                    {"scale_factor", window_query([](WebWindow &w) {
                       // GTK's integer scale factor, the same multiplier that inner_size and
                       // outer_position apply below.
                       return json(gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())));
                     })},
                    {"inner_size", window_query([](WebWindow &w) {
                       int width = 0, height = 0;
                       gtk_window_get_size(w.gtk_window(), &width, &height);
                       // The logical size times the scale factor, through size_of.
                       return size_of(width, height, gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window())));
                     })},
                    {"outer_position", window_query([](WebWindow &w) {
                       int x = 0, y = 0;
                       gtk_window_get_position(w.gtk_window(), &x, &y);
                       int s = gtk_widget_get_scale_factor(GTK_WIDGET(w.gtk_window()));
                       // The logical position times the scale factor: (100, 50) at scale 2 answers
                       // x 200, y 100.
                       return json{{"x", x * s}, {"y", y * s}};
                     })},
                });
  // fetch always rejects, whatever the arguments.
  add("__channel__",
      {
          {"fetch", [](App &, const CommandCall &, const json &,
                       const Responder &r) { r.reject("nothing is queued for this channel"); }},
      });
}

} // namespace shell::gtk
