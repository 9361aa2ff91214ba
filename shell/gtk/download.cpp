// The life of one download of a window's web view: its destination, its end, and the window's
// download handler told of both.

#include "shell/paths.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

std::string uri_to_path(const char *uri) {
  if (!uri)
    return {};
  gchar *path = g_filename_from_uri(uri, nullptr, nullptr);
  if (!path)
    return uri;
  std::string out = path;
  g_free(path);
  return out;
}

struct DownloadState {
  WebWindow *window;
  std::string url;
  bool failed = false;
  bool created = false; // the web view made the destination file
};

DownloadState *download_state(WebKitDownload *download) {
  return static_cast<DownloadState *>(g_object_get_data(G_OBJECT(download), "shell-download"));
}

// True when a body cut short of its announced length shows in the bytes received. The received
// count is of decoded bytes and Content-Length counts encoded ones, so only an answer without a
// content coding can be judged by it; WebKit fails a cut encoded body itself where it can tell.
bool cut_short(WebKitDownload *download) {
  WebKitURIResponse *response = webkit_download_get_response(download);
  if (!response)
    return false;
  const guint64 expected = webkit_uri_response_get_content_length(response);
  SoupMessageHeaders *headers = webkit_uri_response_get_http_headers(response);
  const char *coding = headers ? soup_message_headers_get_list(headers, "Content-Encoding") : nullptr;
  gchar *trimmed = g_strstrip(g_strdup(coding ? coding : ""));
  const bool unencoded = *trimmed == '\0' || g_ascii_strcasecmp(trimmed, "identity") == 0;
  g_free(trimmed);
  return unencoded && expected > 0 && webkit_download_get_received_data_length(download) < expected;
}

} // namespace

void WebWindow::download_started(WebKitDownload *download) {
  auto *state = new DownloadState{this, {}, false};
  const char *uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  state->url = uri ? uri : "";
  g_object_set_data_full(G_OBJECT(download), "shell-download", state,
                         [](gpointer p) { delete static_cast<DownloadState *>(p); });

  g_signal_connect(download, "decide-destination",
                   G_CALLBACK(+[](WebKitDownload *d, gchar *suggested, gpointer) -> gboolean {
                     auto *st = download_state(d);
                     DownloadEvent event;
                     event.kind = DownloadEvent::Kind::requested;
                     event.url = st->url;
                     event.destination = proposed_download_destination(suggested ? suggested : "");
                     const std::filesystem::path folder = event.destination.parent_path();
                     bool go_on = true;
                     if (st->window->options_.on_download)
                       go_on = st->window->options_.on_download(*st->window, event);
                     // Whatever the handler did, the file stays a plain name in that folder.
                     if (!go_on || !is_download_destination(folder, event.destination)) {
                       webkit_download_cancel(d);
                       return TRUE;
                     }
                     gchar *dest_uri = g_filename_to_uri(event.destination.c_str(), nullptr, nullptr);
                     if (dest_uri) {
                       webkit_download_set_destination(d, dest_uri);
                       g_free(dest_uri);
                     } else {
                       webkit_download_cancel(d);
                     }
                     return TRUE;
                   }),
                   nullptr);
  g_signal_connect(
      download, "created-destination",
      G_CALLBACK(+[](WebKitDownload *d, gchar *, gpointer) { download_state(d)->created = true; }), nullptr);
  g_signal_connect(
      download, "failed",
      G_CALLBACK(+[](WebKitDownload *d, GError *, gpointer) { download_state(d)->failed = true; }), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(+[](WebKitDownload *d, gpointer) {
                     auto *st = download_state(d);
                     DownloadEvent event;
                     event.kind = DownloadEvent::Kind::finished;
                     event.url = st->url;
                     const char *dest = webkit_download_get_destination(d);
                     if (dest)
                       event.path = uri_to_path(dest);
                     // A body cut short of its announced length is a failure, even when the
                     // connection ended without an error.
                     event.success = !st->failed && !cut_short(d);
                     // What a failed download wrote goes, so a retry gets the name again; only a
                     // file the web view made itself, never what had the name before.
                     if (!event.success && st->created && event.path)
                       remove_unfinished_download(*event.path);
                     if (st->window->options_.on_download)
                       st->window->options_.on_download(*st->window, event);
                   }),
                   nullptr);
}

} // namespace shell::gtk
