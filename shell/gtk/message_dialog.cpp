#include "message_dialog.h"

#include <gtk/gtk.h>

namespace shell::gtk {

void show_message_dialog(const DialogOptions &options, std::function<void(DialogAnswer)> done) {
  GtkMessageType type = GTK_MESSAGE_INFO;
  if (options.level == DialogLevel::warning)
    type = GTK_MESSAGE_WARNING;
  if (options.level == DialogLevel::error)
    type = GTK_MESSAGE_ERROR;
  // Not modal: the dialog stands apart and leaves the application's other windows usable.
  GtkWidget *dialog =
      gtk_message_dialog_new(nullptr, GtkDialogFlags(0), type, GTK_BUTTONS_NONE, "%s", options.title.c_str());
  gtk_message_dialog_format_secondary_text(GTK_MESSAGE_DIALOG(dialog), "%s", options.text.c_str());
  gtk_window_set_title(GTK_WINDOW(dialog), options.title.c_str());
  // A message dialog hides from the taskbar; without a parent this one needs an entry of its own,
  // or a window manager that keeps it behind the main window leaves no way to find it.
  gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog), FALSE);
  // A window group of its own: the grab of a modal dialog in the default group (a JavaScript
  // panel, a print dialog) would otherwise send this dialog's keys to that one and swallow its
  // clicks. The window keeps the group alive.
  GtkWindowGroup *group = gtk_window_group_new();
  gtk_window_group_add_window(group, GTK_WINDOW(dialog));
  g_object_unref(group);
  std::vector<std::string> buttons = options.buttons;
  if (buttons.empty())
    buttons.push_back("OK");
  // GTK lays buttons out right to left from the last added; add in reverse so the first is rightmost.
  for (std::size_t i = buttons.size(); i-- > 0;)
    gtk_dialog_add_button(GTK_DIALOG(dialog), buttons[i].c_str(), static_cast<int>(i));
  gtk_dialog_set_default_response(GTK_DIALOG(dialog), 0);
  auto *callback = new std::function<void(DialogAnswer)>(std::move(done));
  g_signal_connect(dialog, "response", G_CALLBACK(+[](GtkDialog *d, int response, gpointer data) {
                     auto *cb = static_cast<std::function<void(DialogAnswer)> *>(data);
                     DialogAnswer answer;
                     if (response >= 0)
                       answer = static_cast<std::size_t>(response);
                     gtk_widget_destroy(GTK_WIDGET(d));
                     (*cb)(answer);
                     delete cb;
                   }),
                   callback);
  gtk_window_present(GTK_WINDOW(dialog));
}

} // namespace shell::gtk
