/*
 * Connects the view's web-process-terminated signal with a Recovery that the connection owns and
 * deletes when it is destroyed. Ends asked for through the API are only logged. Any other end
 * brings the page back, through the window's handler or by loading the start URL, unless the
 * previous unasked end came less than ten seconds before.
 */
#include "web_process_recovery.h"

#include "shell/log.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

// Two ends closer than this count as a page that crashes its process again right after loading.
constexpr gint64 kRepeatWindowSeconds = 10;

struct Recovery {
  std::string start_url;
  gint64 last_end = 0; // monotonic microseconds; 0: none yet
};

const char *reason_text(WebKitWebProcessTerminationReason reason) {
  switch (reason) {
  case WEBKIT_WEB_PROCESS_CRASHED:
    return "crashed";
  case WEBKIT_WEB_PROCESS_EXCEEDED_MEMORY_LIMIT:
    return "exceeded its memory limit";
  case WEBKIT_WEB_PROCESS_TERMINATED_BY_API:
    return "ended by the application";
  }
  return "ended";
}

void on_terminated(WebKitWebView *view, WebKitWebProcessTerminationReason reason, gpointer data) {
  auto *recovery = static_cast<Recovery *>(data);
  auto logger = log::target("shell");
  if (reason == WEBKIT_WEB_PROCESS_TERMINATED_BY_API) {
    logger->info("web process terminated: {}", reason_text(reason));
    return;
  }
  const gint64 now = g_get_monotonic_time();
  // Example: ends at 5 s and 12 s are 7 s apart, so the second is only logged. last_end still
  // moves to 12 s, so an end at 20 s is also only logged; with none at 20 s, an end at 23 s would
  // reload.
  const bool repeated =
      recovery->last_end != 0 && now - recovery->last_end < kRepeatWindowSeconds * G_USEC_PER_SEC;
  recovery->last_end = now;
  if (repeated) {
    logger->warn("web process terminated again within {} s; not reloading: {}", kRepeatWindowSeconds,
                 reason_text(reason));
    return;
  }
  logger->warn("web process terminated: {}; loading the page again", reason_text(reason));
  WebWindow *window = window_of_view(view);
  if (!window)
    return;
  if (window->options().on_web_process_crashed)
    window->options().on_web_process_crashed(*window);
  else
    webkit_web_view_load_uri(view, recovery->start_url.c_str());
}

} // namespace

void recover_web_process(WebWindow &window, std::string start_url) {
  g_signal_connect_data(
      window.web_view(), "web-process-terminated", G_CALLBACK(on_terminated),
      new Recovery{std::move(start_url)},
      [](gpointer data, GClosure *) { delete static_cast<Recovery *>(data); }, static_cast<GConnectFlags>(0));
}

} // namespace shell::gtk
