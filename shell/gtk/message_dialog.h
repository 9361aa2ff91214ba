#pragma once

#include <functional>

#include "shell/dialog.h"

namespace shell::gtk {

// Main thread: presents a dialog without a parent window, not modal, with a taskbar entry of its
// own; `done` gets the chosen button.
void show_message_dialog(const DialogOptions &options, std::function<void(DialogAnswer)> done);

} // namespace shell::gtk
