#include "shell/main_thread.h"

#include <glib.h>

namespace shell {

void run_on_main_thread(std::thread::id main_thread, std::function<void()> fn) {
  if (std::this_thread::get_id() == main_thread) {
    fn();
    return;
  }
  // Not g_main_context_invoke: it runs the function on the calling thread whenever that thread can
  // acquire the context, which it can while the main thread is not iterating it.
  GSource *source = g_idle_source_new();
  g_source_set_priority(source, G_PRIORITY_DEFAULT);
  g_source_set_callback(
      source,
      [](gpointer data) -> gboolean {
        (*static_cast<std::function<void()> *>(data))();
        return G_SOURCE_REMOVE;
      },
      new std::function<void()>(std::move(fn)),
      [](gpointer data) { delete static_cast<std::function<void()> *>(data); });
  g_source_attach(source, g_main_context_default());
  g_source_unref(source);
}

} // namespace shell
