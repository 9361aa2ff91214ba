#pragma once
// A shell component: a named command group plus hooks into the application's life.

#include <string>

#include "shell/command.h"
#include "shell/result.h"

namespace shell {

class App;
class Window;

enum class WindowEventKind {
  moved,           // outer position changed
  resized,         // inner size changed
  close_requested, // the user asked to close the window (it still exists)
  destroyed,       // the window is gone
};

struct WindowEvent {
  WindowEventKind kind;
};

class Component {
public:
  virtual ~Component() = default;

  // The group name under which pages address it: "plugin:<name>|<command>".
  virtual std::string name() const = 0;

  // Called once when the component is registered on a running app or while the app is built,
  // in registration order. A failure fails the build (or the registration).
  virtual Result<void> initialize(App &app) { (void)app; return {}; }

  // Main thread: a window was created (before it is first shown).
  virtual void window_created(App &app, Window &window) { (void)app; (void)window; }

  // Main thread: something happened to a window.
  virtual void window_event(App &app, Window &window, const WindowEvent &event) {
    (void)app; (void)window; (void)event;
  }

  // Main thread: the event loop is about to end (quit, last window closed, or restart).
  virtual void exit(App &app) { (void)app; }

  // Main thread: a page command that passed the gate. Returns false when the command part is
  // unknown to this component; the shell then refuses it with "Command <part> not found".
  virtual bool command(App &app, const CommandCall &call, const Responder &reply) {
    (void)app; (void)call; (void)reply;
    return false;
  }
};

} // namespace shell
