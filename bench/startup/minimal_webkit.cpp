// The smallest WebKitGTK program that shows the start page: one window with one web view, the page
// files served from the same compiled-in table under the same scheme, and a stub bridge that asks
// over the same kind of channel as the application's and answers that the panel cannot be reached,
// so the page stays, as it does in the application inside the benchmark's network-less sandbox.
// The start-up benchmark compares the application with it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <string>
#include <string_view>

#include "generated/start_page_assets.h"
#include "shell/assets.h"

namespace {

// Built on the first request and shared by every later one.
const shell::EmbeddedAssets &assets() {
  static const shell::EmbeddedAssets table = kovrem::generated::start_page_asset_table();
  return table;
}

// A null path is served as the empty path. A miss finishes the request with G_IO_ERROR_NOT_FOUND.
void on_asset_request(WebKitURISchemeRequest *request, gpointer) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  auto found = shell::serve_local_request(assets(), path ? path : "");
  if (!found) {
    GError *error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  // g_bytes_new copies the body, and the stream keeps its own reference to the bytes. The local
  // references can therefore be dropped once the request has been finished.
  GBytes *bytes = g_bytes_new(found->body.data(), found->body.size());
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  // Gives a NUL-terminated copy of the type for the C call.
  const std::string type(found->mime_type);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(found->body.size()), type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The page side of the stub bridge: the same request as the application's bridge sends.
constexpr const char *kStubBridge = R"JS((function () {
  var fetchFn = window.fetch.bind(window);
  var invoke = function (name, args) {
    return fetchFn('ipc://localhost/' + encodeURIComponent(String(name)), {
      method: 'POST',
      headers: { 'Content-Type': 'application/json', 'Shell-Invoke-Key': 'stub' },
      body: JSON.stringify(args === undefined ? {} : args)
    }).then(function (response) {
      return response.text().then(function (text) {
        if (response.status === 200) return JSON.parse(text);
        throw text;
      });
    });
  };
  Object.defineProperty(window, '__SHELL_IPC__', { value: Object.freeze({ invoke: invoke }) });
})();)JS";

void answer(WebKitURISchemeRequest *request, int status, std::string_view body, const char *type) {
  GBytes *bytes = g_bytes_new(body.data(), body.size());
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  soup_message_headers_append(headers, "Access-Control-Allow-Origin", "kovrem://localhost");
  soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, Shell-Invoke-Key");
  soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
  webkit_uri_scheme_response_set_http_headers(response, headers);
  // The request has been finished by this point, so the references this function holds are
  // released.
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

// The application side of the stub bridge: the panel address, and "not reachable".
void on_ipc_request(WebKitURISchemeRequest *request, gpointer) {
  const std::string_view method = webkit_uri_scheme_request_get_http_method(request);
  const char *path = webkit_uri_scheme_request_get_path(request);
  // A CORS preflight gets an empty 204 that carries the same allow headers.
  if (method == "OPTIONS")
    answer(request, 204, "", "text/plain");
  else if (path && std::string_view(path) == "/panel_adresi")
    answer(request, 200, "\"" KOVREM_PANEL_ADRES "\"", "application/json");
  else if (path && std::string_view(path) == "/panel_ulasilabilir")
    answer(request, 200, "false", "application/json");
  else
    answer(request, 400, "not found", "text/plain");
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);

  // The application's schemes are registered on their own context, before any view uses it.
  WebKitWebContext *context = webkit_web_context_new();
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "kovrem");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kovrem");
  webkit_web_context_register_uri_scheme(context, "kovrem", on_asset_request, nullptr, nullptr);
  // ipc gets the same security settings as kovrem, so the bridge's POSTs reach on_ipc_request.
  webkit_security_manager_register_uri_scheme_as_secure(security, "ipc");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "ipc");
  webkit_web_context_register_uri_scheme(context, "ipc", on_ipc_request, nullptr, nullptr);

  WebKitUserContentManager *scripts = webkit_user_content_manager_new();
  // The bridge is injected into every frame at document start, so __SHELL_IPC__ exists before any
  // page script runs.
  WebKitUserScript *bridge =
      webkit_user_script_new(kStubBridge, WEBKIT_USER_CONTENT_INJECT_ALL_FRAMES,
                             WEBKIT_USER_SCRIPT_INJECT_AT_DOCUMENT_START, nullptr, nullptr);
  webkit_user_content_manager_add_script(scripts, bridge);
  // The content manager keeps its own reference to the script.
  webkit_user_script_unref(bridge);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kovrem");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  // Closing the window ends gtk_main, and with it the program.
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  // The context and content manager are passed as properties while the view is constructed, so it
  // serves both schemes and gets the bridge script.
  GtkWidget *view = GTK_WIDGET(
      g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, "user-content-manager", scripts, nullptr));
  gtk_container_add(GTK_CONTAINER(window), view);
  // The start page is loaded through the kovrem scheme, so it is served by on_asset_request.
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kovrem://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  // Released after the main loop returns, when the window and view are gone.
  g_object_unref(scripts);
  g_object_unref(context);
  return 0;
}
