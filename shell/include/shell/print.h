#pragma once
// Print settings and print operations of a web view. Main thread only.

#include "shell/web_view.h"

namespace shell {

class PrintInfo {
public:
  // The application's shared print settings; each print keeps the choices made in its dialog.
  static PrintInfo &shared();
  virtual ~PrintInfo() = default;
};

class PrintOperation {
public:
  virtual ~PrintOperation() = default;

  virtual void set_shows_print_panel(bool on) = 0;
  virtual void set_shows_progress_panel(bool on) = 0;
  // Opens the print panel attached to the window and returns at once; the operation ends on its own.
  virtual void run_modal_for_window(NativeWindow &window) = 0;
  // Runs the operation in a modal loop of its own; true when it printed. An operation for one frame
  // can only be printed by the web view once its print request has returned: true means it was
  // handed on.
  virtual bool run() = 0;
};

} // namespace shell
