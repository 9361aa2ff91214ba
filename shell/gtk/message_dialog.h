#pragma once

#include <functional>

#include "shell/dialog.h"

namespace shell::gtk {

// Main thread: shows a dialog without a parent window; `done` gets the chosen button.
void show_message_dialog(const DialogOptions &options, std::function<void(DialogAnswer)> done);

} // namespace shell::gtk
