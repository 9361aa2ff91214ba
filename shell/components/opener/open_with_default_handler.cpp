#include <sys/wait.h>

#include <glib.h>

#include "shell/log.h"
#include "shell/opener.h"
#include "shell/spawn.h"

namespace shell::opener {

namespace {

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
  auto pid = spawn_program({program, target}, true);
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

void RunningHandlers::open(const std::string &target, std::function<void(Result<void>)> done,
                           const std::string &program) {
  std::size_t running = count_->load();
  do {
    if (running >= limit_) {
      log::target("shell")->warn("{} outside handlers are still running; `{}` is refused until one ends",
                                 running, target);
      if (done)
        done(make_error(std::to_string(running) + " handlers are still running"));
      return;
    }
  } while (!count_->compare_exchange_weak(running, running + 1));
  open_with_default_handler(
      target,
      [count = count_, done = std::move(done)](Result<void> outcome) {
        --*count;
        if (done)
          done(std::move(outcome));
      },
      program);
}

} // namespace shell::opener
