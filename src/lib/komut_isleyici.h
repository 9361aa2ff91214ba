#pragma once

#include "shell/app.h"
#include "shell/command.h"

namespace kovrem {

// The application's own commands, called by the shell for local pages only. Returns whether the
// name is one of them.
bool komut_isleyici(shell::App &uygulama, const shell::CommandCall &cagri, const shell::Responder &yanit);

} // namespace kovrem
