/*
 * Provides FakeWindow, a WindowGeometry whose queries return its public fields and whose setters
 * change those fields, so tests can arrange a window directly and read back every effect. Queries
 * go through `query` and operations through `operate`, and both check `failing` by name. Only
 * operations are written to `operations`, and they are logged before the failure check, so a
 * failed operation is the last entry. `after_operation` lets a test feed events back into the code
 * under test while a setter runs.
 */
#pragma once
// A window that lives in memory: it keeps its geometry and state, logs every operation done to it
// and fails the queries or operations named in `failing`.

#include <functional>
#include <set>
#include <string>
#include <vector>

#include "shell/window_geometry.h"

namespace shell::window_state::testing {

class FakeWindow : public WindowGeometry {
public:
  // The label is fixed at construction; the tests rely on the default "main".
  explicit FakeWindow(std::string label = "main") : label_(std::move(label)) {}

  // Current state; a main window of 1400 x 900 points at scale factor 2, centred on one monitor.
  PhysicalPosition position{580, 270};
  PhysicalSize size{2800, 1800};
  bool maximized = false;
  bool minimized = false;
  bool visible = true;
  bool decorated = true;
  bool resizable = true;
  bool fullscreen = false;
  // One monitor at (0, 0), 3840 x 2160 at scale 2, which fully holds the default window: 580 +
  // 2800 = 3380 and 270 + 1800 = 2070.
  std::vector<MonitorArea> monitors{{{0, 0}, {3840, 2160}, 2.0}};

  // Each entry is the operation name, followed by its argument in parentheses when it has one;
  // tests compare the whole list in order.
  std::vector<std::string> operations;                      // "set_size(800,600)", "show", …
  std::set<std::string> failing;                            // query or operation names that fail
  // Called with the operation's name only after an operation that did not fail; when empty, it is
  // skipped.
  std::function<void(const std::string &)> after_operation; // runs after each successful operation

  std::string label() const override { return label_; }

  Result<PhysicalPosition> outer_position() override { return query("outer_position", position); }
  Result<PhysicalSize> inner_size() override { return query("inner_size", size); }
  Result<bool> is_maximized() override { return query("is_maximized", maximized); }
  Result<bool> is_minimized() override { return query("is_minimized", minimized); }
  Result<bool> is_visible() override { return query("is_visible", visible); }
  Result<bool> is_decorated() override { return query("is_decorated", decorated); }
  Result<bool> is_resizable() override { return query("is_resizable", resizable); }
  Result<bool> is_fullscreen() override { return query("is_fullscreen", fullscreen); }
  Result<std::vector<MonitorArea>> available_monitors() override {
    return query("available_monitors", monitors);
  }

  Result<void> set_decorations(bool on) override {
    return operate("set_decorations", on ? "true" : "false", [&] { decorated = on; });
  }
  Result<void> set_position(PhysicalPosition p) override {
    return operate("set_position", std::to_string(p.x) + "," + std::to_string(p.y), [&] { position = p; });
  }
  Result<void> set_size(PhysicalSize s) override {
    return operate("set_size", std::to_string(s.width) + "," + std::to_string(s.height), [&] { size = s; });
  }
  Result<void> maximize() override {
    return operate("maximize", "", [&] { maximized = true; });
  }
  Result<void> set_fullscreen(bool on) override {
    return operate("set_fullscreen", on ? "true" : "false", [&] { fullscreen = on; });
  }
  Result<void> show() override {
    return operate("show", "", [&] { visible = true; });
  }
  Result<void> set_focus() override {
    // set_focus changes no field, but it is still logged and can still be made to fail.
    return operate("set_focus", "", [] {});
  }

private:
  // A query named in `failing` returns an error instead of the field's value; queries are never
  // logged.
  template <class T> Result<T> query(const std::string &name, const T &value) {
    if (failing.contains(name))
      return make_error(name + " failed");
    return value;
  }
  template <class Apply>
  Result<void> operate(const std::string &name, const std::string &argument, Apply apply) {
    // The entry is added before the failure check, so a failed attempt is still the last logged
    // operation.
    operations.push_back(argument.empty() ? name : name + "(" + argument + ")");
    if (failing.contains(name))
      return make_error(name + " failed");
    // Fields change only on success, and after_operation sees the updated fields.
    apply();
    if (after_operation)
      after_operation(name);
    return {};
  }

  std::string label_;
};

} // namespace shell::window_state::testing
