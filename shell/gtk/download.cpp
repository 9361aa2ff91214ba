// The life of one download of a window's web view: its destination, its end, and the window's
// download handler told of both.

#include <filesystem>
#include <memory>
#include <optional>
#include <string>

#include "object_data.h"
#include "shell/paths.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

constexpr const char *kDownloadKey = "shell-download";
constexpr const char *kNamesKey = "shell-download-names";

using GText = std::unique_ptr<gchar, decltype(&g_free)>;

std::string uri_to_path(const char *uri) {
  if (!uri)
    return {};
  GText path(g_filename_from_uri(uri, nullptr, nullptr), g_free);
  return path ? std::string(path.get()) : std::string(uri);
}

// The names given to the downloads of one web context, which all write to the same folder.
std::shared_ptr<DownloadNamesInFlight> names_in_flight(WebKitWebContext *context) {
  using Shared = std::shared_ptr<DownloadNamesInFlight>;
  if (Shared *names = object_data<Shared>(context, kNamesKey))
    return *names;
  return attach_object_data(context, kNamesKey,
                            std::make_unique<Shared>(std::make_shared<DownloadNamesInFlight>()));
}

struct DownloadState {
  std::string url;
  std::shared_ptr<DownloadNamesInFlight> names;
  std::optional<std::filesystem::path> given; // the name this download holds until it ends
  bool failed = false;
  bool created = false; // the web view made the destination file

  DownloadState(std::string url, std::shared_ptr<DownloadNamesInFlight> names)
      : url(std::move(url)), names(std::move(names)) {}
  DownloadState(const DownloadState &) = delete;
  DownloadState &operator=(const DownloadState &) = delete;
  ~DownloadState() { give_back(); }

  void give_back() {
    if (given)
      names->give_back(*given);
    given.reset();
  }
};

DownloadState &download_state(WebKitDownload *download) {
  return *object_data<DownloadState>(download, kDownloadKey);
}

// The window whose web view started the download, while that view exists.
WebWindow *download_window(WebKitDownload *download) {
  return window_of_view(webkit_download_get_web_view(download));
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
  GText trimmed(g_strstrip(g_strdup(coding ? coding : "")), g_free);
  const bool unencoded = *trimmed == '\0' || g_ascii_strcasecmp(trimmed.get(), "identity") == 0;
  return unencoded && expected > 0 && webkit_download_get_received_data_length(download) < expected;
}

gboolean on_decide_destination(WebKitDownload *download, gchar *suggested, gpointer) {
  DownloadState &state = download_state(download);
  WebWindow *window = download_window(download);
  if (!window) {
    webkit_download_cancel(download);
    return TRUE;
  }
  // The web view makes the file later, after other downloads may have been given names: a name
  // given to a download counts as taken until it ends, for the handler too.
  const auto names = state.names;
  const DownloadNameTaken taken = [names](const std::filesystem::path &path) { return names->taken(path); };
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::requested;
  event.url = state.url;
  event.destination = proposed_download_destination(suggested ? suggested : "", taken);
  event.name_taken = taken;
  const std::filesystem::path folder = event.destination.parent_path();
  bool go_on = true;
  if (const auto &handler = window->options().on_download)
    go_on = handler(*window, event);
  // Whatever the handler did, the file stays a plain, free name in that folder.
  if (!go_on || !is_download_destination(folder, event.destination)) {
    webkit_download_cancel(download);
    return TRUE;
  }
  if (taken(event.destination))
    event.destination = first_free_download_name(folder, event.destination.filename().string(), taken);
  GText uri(g_filename_to_uri(event.destination.c_str(), nullptr, nullptr), g_free);
  if (!uri) {
    webkit_download_cancel(download);
    return TRUE;
  }
  names->give(event.destination);
  state.given = event.destination;
  webkit_download_set_destination(download, uri.get());
  return TRUE;
}

void on_finished(WebKitDownload *download, gpointer) {
  DownloadState &state = download_state(download);
  DownloadEvent event;
  event.kind = DownloadEvent::Kind::finished;
  event.url = state.url;
  if (const char *destination = webkit_download_get_destination(download))
    event.path = uri_to_path(destination);
  // A body cut short of its announced length is a failure, even when the connection ended
  // without an error.
  event.success = !state.failed && !cut_short(download);
  // What a failed download wrote goes, so a retry gets the name again; only a file the web view
  // made itself, never what had the name before.
  if (!event.success && state.created && event.path)
    remove_unfinished_download(*event.path);
  state.give_back();
  WebWindow *window = download_window(download);
  if (window && window->options().on_download)
    window->options().on_download(*window, event);
}

} // namespace

void WebWindow::download_started(WebKitDownload *download) {
  const char *uri = webkit_uri_request_get_uri(webkit_download_get_request(download));
  attach_object_data(
      download, kDownloadKey,
      std::make_unique<DownloadState>(uri ? uri : "", names_in_flight(webkit_web_view_get_context(view_))));
  g_signal_connect(download, "decide-destination", G_CALLBACK(on_decide_destination), nullptr);
  g_signal_connect(
      download, "created-destination",
      G_CALLBACK(+[](WebKitDownload *d, gchar *, gpointer) { download_state(d).created = true; }), nullptr);
  g_signal_connect(
      download, "failed",
      G_CALLBACK(+[](WebKitDownload *d, GError *, gpointer) { download_state(d).failed = true; }), nullptr);
  g_signal_connect(download, "finished", G_CALLBACK(on_finished), nullptr);
}

} // namespace shell::gtk
