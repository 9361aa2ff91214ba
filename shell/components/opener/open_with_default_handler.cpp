#include <csignal>
#include <cstring>
#include <spawn.h>
#include <sys/wait.h>

#include <glib.h>

#include "shell/opener.h"

extern char **environ;

namespace shell::opener {

namespace {

Error os_error(int code) {
  return make_error(std::string(std::strerror(code)) + " (os error " + std::to_string(code) + ")");
}

// Starts `program target` without a shell as a fresh process: only the standard descriptors, no
// blocked signals (the caller's thread may block them all) and default signal dispositions.
Result<pid_t> start(const std::string &program, const std::string &target) {
  std::string prog = program;
  std::string arg = target;
  char *argv[] = {prog.data(), arg.data(), nullptr};
  posix_spawnattr_t attributes;
  posix_spawn_file_actions_t actions;
  posix_spawnattr_init(&attributes);
  posix_spawn_file_actions_init(&actions);
  sigset_t none, all;
  sigemptyset(&none);
  sigfillset(&all);
  posix_spawnattr_setsigmask(&attributes, &none);
  posix_spawnattr_setsigdefault(&attributes, &all);
  posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);
  posix_spawn_file_actions_addclosefrom_np(&actions, 3);
  pid_t pid = 0;
  const int rc = posix_spawnp(&pid, prog.c_str(), &actions, &attributes, argv, environ);
  posix_spawn_file_actions_destroy(&actions);
  posix_spawnattr_destroy(&attributes);
  if (rc != 0)
    return os_error(rc);
  return pid;
}

// What the child watch needs when the program ends.
struct Started {
  std::string program;
  std::string target;
  std::function<void(Result<void>)> done;
};

void program_ended(GPid pid, gint status, gpointer data) {
  const auto *started = static_cast<Started *>(data);
  g_spawn_close_pid(pid);
  if (!started->done)
    return;
  if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
    started->done(make_error("`" + started->program + "` failed to open `" + started->target + "`"));
  else
    started->done({});
}

} // namespace

void open_with_default_handler(const std::string &target, std::function<void(Result<void>)> done,
                               const std::string &program) {
  auto pid = start(program, target);
  if (!pid) {
    if (done)
      done(pid.error());
    return;
  }
  // The handler may stay in the foreground as long as the program it started: nobody waits for it.
  // A child watch on the default main context reaps it and reports how it ended.
  g_child_watch_add_full(G_PRIORITY_DEFAULT, *pid, program_ended,
                         new Started{program, target, std::move(done)},
                         [](gpointer data) { delete static_cast<Started *>(data); });
}

} // namespace shell::opener
