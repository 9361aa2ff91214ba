/*
 * Starts the application again after this process exits: the relaunch target of the given
 * executable is started detached, with the process's own arguments read from /proc/self/cmdline.
 */
#include "relaunch_after_exit.h"

#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "shell/log.h"
#include "shell/updater/relaunch.h"

namespace shell::gtk {

namespace {

// Each argument in /proc/self/cmdline ends with a NUL, so every NUL closes one: "app\0-v\0x\0"
// gives app, -v and x, and app is then dropped as argument 0.
std::vector<std::string> own_arguments() {
  std::ifstream in("/proc/self/cmdline", std::ios::binary);
  std::string all((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  std::vector<std::string> args;
  std::string current;
  for (char c : all) {
    if (c == '\0') {
      args.push_back(current);
      current.clear();
    } else {
      current += c;
    }
  }
  if (!args.empty())
    args.erase(args.begin()); // argument 0
  return args;
}

} // namespace

void relaunch_after_exit(const std::filesystem::path &executable) {
  if (executable.empty()) {
    log::target("shell")->error("cannot restart: the running executable is unknown");
    return;
  }
  auto program = updater::relaunch_target(executable);
  if (auto r = updater::start_detached(program, own_arguments()); !r)
    log::target("shell")->error("failed to restart the application: {}", r.error().text);
}

} // namespace shell::gtk
