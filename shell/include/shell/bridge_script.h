#pragma once
// The shell's own page script, for the top document only: the page-side bridge
// `window.__SHELL_IPC__`, the `window.print` replacement and, when the window has them, the zoom keys.

#include <string>

namespace shell {

struct BridgeScriptOptions {
  std::string invoke_key; // sent with every request; kept inside the script's closure
  std::string ipc_base;   // "ipc://localhost/"; the percent-encoded command name follows
  bool zoom_keys = false; // the window's zoom-keys setting
};

// JavaScript text to run at document start; in a sub-frame it does nothing.
std::string bridge_script(const BridgeScriptOptions &options);

} // namespace shell
