// Alert and TextField over GtkMessageDialog and GtkEntry.

#include "shell/alert.h"

#include <gtk/gtk.h>
#include <vector>

#include "leaving.h"
#include "shell/log.h"

namespace shell {

namespace {

class GtkTextField final : public TextField {
public:
  explicit GtkTextField(Rect frame) : entry_(gtk_entry_new()) {
    g_object_ref_sink(entry_);
    gtk_widget_set_size_request(entry_, static_cast<int>(frame.width), static_cast<int>(frame.height));
    // Return in the field answers the alert with its default button.
    gtk_entry_set_activates_default(GTK_ENTRY(entry_), TRUE);
  }
  ~GtkTextField() override { g_object_unref(entry_); }

  void set_string_value(const std::string &text) override {
    gtk_entry_set_text(GTK_ENTRY(entry_), text.c_str());
  }
  std::string string_value() const override {
    const char *text = gtk_entry_get_text(GTK_ENTRY(entry_));
    return text ? text : "";
  }
  GtkWidget *widget() const { return entry_; }

private:
  GtkWidget *entry_;
};

// The application's main window: its normal, shown top-level window (the active one first), not a
// dialog or a popup. Null when there is none.
GtkWindow *main_window() {
  GtkWindow *found = nullptr;
  GList *toplevels = gtk_window_list_toplevels();
  for (GList *l = toplevels; l; l = l->next) {
    auto *window = GTK_WINDOW(l->data);
    if (GTK_IS_DIALOG(window) || GTK_IS_OFFSCREEN_WINDOW(window) ||
        gtk_window_get_window_type(window) != GTK_WINDOW_TOPLEVEL ||
        !gtk_widget_get_visible(GTK_WIDGET(window)))
      continue;
    if (!found || gtk_window_is_active(window))
      found = window;
  }
  g_list_free(toplevels);
  return found;
}

class GtkAlert final : public Alert {
public:
  GtkAlert()
      : dialog_(gtk_message_dialog_new(nullptr, GTK_DIALOG_MODAL, GTK_MESSAGE_OTHER, GTK_BUTTONS_NONE,
                                       nullptr)) {}
  ~GtkAlert() override { gtk_widget_destroy(dialog_); }

  void set_message_text(const std::string &text) override {
    message_ = text;
    g_object_set(dialog_, "text", text.c_str(), nullptr);
  }
  void add_button(const std::string &title) override { buttons_.push_back(title); }
  void set_accessory_view(TextField &field) override {
    GtkWidget *entry = static_cast<GtkTextField &>(field).widget();
    GtkWidget *area = gtk_message_dialog_get_message_area(GTK_MESSAGE_DIALOG(dialog_));
    gtk_box_pack_end(GTK_BOX(area), entry, FALSE, FALSE, 0);
    gtk_widget_show(entry);
  }
  bool has_window() const override { return true; }
  void set_initial_first_responder(TextField &field) override {
    gtk_window_set_focus(GTK_WINDOW(dialog_), static_cast<GtkTextField &>(field).widget());
  }

  long run_modal() override {
    // It belongs to the main window: centred on it, under its title, without a taskbar entry of its own.
    GtkWindow *parent = main_window();
    // The user is closing the window or quitting: a panel the page opens now is not shown.
    if (gtk::is_leaving(parent)) {
      log::target("shell")->info("alert not shown, the window is closing: \"{}\"", message_);
      return kClosed;
    }
    const char *title = parent ? gtk_window_get_title(parent) : nullptr;
    gtk_window_set_transient_for(GTK_WINDOW(dialog_), parent);
    gtk_window_set_position(GTK_WINDOW(dialog_), parent ? GTK_WIN_POS_CENTER_ON_PARENT : GTK_WIN_POS_CENTER);
    gtk_window_set_title(GTK_WINDOW(dialog_), title ? title : g_get_application_name());
    gtk_window_set_skip_taskbar_hint(GTK_WINDOW(dialog_), TRUE);
    gtk_window_set_modal(GTK_WINDOW(dialog_), TRUE);
    // GTK lays the buttons out right to left from the last added: add them in reverse so that the
    // first stands rightmost, as the default.
    for (std::size_t i = buttons_.size(); i-- > added_;)
      gtk_dialog_add_button(GTK_DIALOG(dialog_), buttons_[i].c_str(), static_cast<int>(i));
    added_ = buttons_.size();
    if (!buttons_.empty())
      gtk_dialog_set_default_response(GTK_DIALOG(dialog_), 0);
    std::string titles;
    for (const auto &b : buttons_)
      titles += (titles.empty() ? "" : "|") + b;
    log::target("shell")->info("alert shown: \"{}\" [{}]", message_, titles);
    const int response = gtk_dialog_run(GTK_DIALOG(dialog_));
    gtk_widget_hide(dialog_);
    const long answer = response >= 0 ? kFirstButtonReturn + response : kClosed;
    log::target("shell")->info("alert answered: {}", answer);
    return answer;
  }

private:
  GtkWidget *dialog_;
  std::string message_;
  std::vector<std::string> buttons_;
  std::size_t added_ = 0;
};

} // namespace

std::unique_ptr<TextField> TextField::create(Rect frame) {
  return std::make_unique<GtkTextField>(frame);
}

std::unique_ptr<Alert> Alert::create() {
  return std::make_unique<GtkAlert>();
}

} // namespace shell
