// A minimal WebKitGTK window that behaves like the application where the end-to-end harness looks:
// a window titled "Kovrem" of 1400 x 900 that loads the test panel and logs its loads on stderr.
// It proves the harness; it is not the application.
#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <cstdio>

namespace {

constexpr const char *kPanel = "https://panel.kovrem.test/";

void on_load_changed(WebKitWebView *view, WebKitLoadEvent event, gpointer) {
  if (event == WEBKIT_LOAD_FINISHED)
    std::fprintf(stderr, "load-finished %s\n", webkit_web_view_get_uri(view));
}

gboolean on_load_failed(WebKitWebView *, WebKitLoadEvent, gchar *uri, GError *error, gpointer) {
  std::fprintf(stderr, "load-failed %s %s\n", uri, error->message);
  return FALSE;
}

gboolean on_tls_errors(WebKitWebView *, gchar *uri, GTlsCertificate *, GTlsCertificateFlags, gpointer) {
  std::fprintf(stderr, "load-failed-with-tls-errors %s\n", uri);
  return FALSE;
}

} // namespace

int main(int argc, char **argv) {
  gtk_init(&argc, &argv);

  GtkWidget *window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
  gtk_window_set_title(GTK_WINDOW(window), "Kovrem");
  gtk_window_set_default_size(GTK_WINDOW(window), 1400, 900);
  g_signal_connect(window, "destroy", G_CALLBACK(gtk_main_quit), nullptr);

  GtkWidget *view = webkit_web_view_new();
  g_signal_connect(view, "load-changed", G_CALLBACK(on_load_changed), nullptr);
  g_signal_connect(view, "load-failed", G_CALLBACK(on_load_failed), nullptr);
  g_signal_connect(view, "load-failed-with-tls-errors", G_CALLBACK(on_tls_errors), nullptr);
  gtk_container_add(GTK_CONTAINER(window), view);

  webkit_web_view_load_uri(WEBKIT_WEB_VIEW(view), kPanel);
  gtk_widget_show_all(window);
  gtk_main();
  return 0;
}
