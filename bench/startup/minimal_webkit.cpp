// The smallest WebKitGTK program that shows the start page: one window with one web view, the page
// files served from the same compiled-in table under the same scheme, and a "load finished" line on
// standard error for every main-frame load. The start-up benchmark compares the application with it.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>
#include <string>

#include "generated/start_page_assets.h"
#include "shell/assets.h"

namespace {

const shell::EmbeddedAssets &assets() {
  static const shell::EmbeddedAssets table = kovrem::generated::start_page_asset_table();
  return table;
}

void on_asset_request(WebKitURISchemeRequest *request, gpointer) {
  const char *path = webkit_uri_scheme_request_get_path(request);
  auto found = shell::serve_local_request(assets(), path ? path : "");
  if (!found) {
    GError *error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  GBytes *bytes = g_bytes_new(found->body.data(), found->body.size());
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  const std::string type(found->mime_type);
  webkit_uri_scheme_request_finish(request, stream, static_cast<gint64>(found->body.size()), type.c_str());
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer) {
  if (event != WEBKIT_LOAD_FINISHED)
    return;
  const char *uri = webkit_web_view_get_uri(view);
  std::fprintf(stderr, "load finished: %s\n", uri ? uri : "");
  std::fflush(stderr);
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);

  WebKitWebContext *context = webkit_web_context_new();
  WebKitSecurityManager *security = webkit_web_context_get_security_manager(context);
  webkit_security_manager_register_uri_scheme_as_secure(security, "kovrem");
  webkit_security_manager_register_uri_scheme_as_cors_enabled(security, "kovrem");
  webkit_web_context_register_uri_scheme(context, "kovrem", on_asset_request, nullptr, nullptr);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kovrem");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  gtk_window_set_position(GTK_WINDOW(window), GTK_WIN_POS_CENTER);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget *view = GTK_WIDGET(g_object_new(WEBKIT_TYPE_WEB_VIEW, "web-context", context, nullptr));
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);
  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), "kovrem://localhost/index.html");
  gtk_widget_show_all(window);

  gtk_main();
  g_object_unref(context);
  return 0;
}
