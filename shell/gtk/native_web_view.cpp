#include "native_web_view.h"

#include <utility>

#include "shell/print.h"

namespace shell::gtk {

namespace {

constexpr const char *kNativeKey = "shell-native-web-view";
constexpr const char *kClassKey = "shell-ui-delegate-class";

// The shell's own UI-delegate class: it starts with no methods; the application may add some.
std::shared_ptr<delegate::Class> ui_delegate_class(WebKitWebContext *context) {
  auto *cls =
      static_cast<std::shared_ptr<delegate::Class> *>(g_object_get_data(G_OBJECT(context), kClassKey));
  if (!cls) {
    cls = new std::shared_ptr<delegate::Class>(std::make_shared<delegate::Class>("ShellUIDelegate"));
    g_object_set_data_full(G_OBJECT(context), kClassKey, cls,
                           [](gpointer p) { delete static_cast<std::shared_ptr<delegate::Class> *>(p); });
  }
  return *cls;
}

// One script dialog of WebKit's. An answer given while WebKit's signal runs is only recorded; one
// that comes later finds the dialog held open (kept) and closes it.
struct PendingDialog {
  WebKitScriptDialog *dialog;
  bool answered = false;
  bool kept = false;

  void answer(const ui_delegate::ScriptDialogAnswer &a) {
    answered = true;
    if (!dialog)
      return;
    const auto type = webkit_script_dialog_get_dialog_type(dialog);
    if (type == WEBKIT_SCRIPT_DIALOG_CONFIRM)
      webkit_script_dialog_confirm_set_confirmed(dialog, a.confirmed);
    if (type == WEBKIT_SCRIPT_DIALOG_PROMPT && a.text)
      webkit_script_dialog_prompt_set_text(dialog, a.text->c_str());
    if (kept) {
      webkit_script_dialog_close(dialog);
      webkit_script_dialog_unref(std::exchange(dialog, nullptr));
    }
  }
};

ui_delegate::OptionalText optional_text(const char *text) {
  return text ? ui_delegate::OptionalText(text) : std::nullopt;
}

gboolean on_script_dialog(WebKitWebView *, WebKitScriptDialog *dialog, gpointer data) {
  auto *self = static_cast<NativeWebView *>(data);
  ui_delegate::ScriptDialog request;
  switch (webkit_script_dialog_get_dialog_type(dialog)) {
  case WEBKIT_SCRIPT_DIALOG_ALERT:
    request.kind = ui_delegate::ScriptDialog::Kind::alert;
    break;
  case WEBKIT_SCRIPT_DIALOG_CONFIRM:
    request.kind = ui_delegate::ScriptDialog::Kind::confirm;
    break;
  case WEBKIT_SCRIPT_DIALOG_PROMPT:
    request.kind = ui_delegate::ScriptDialog::Kind::prompt;
    request.default_text = optional_text(webkit_script_dialog_prompt_get_default_text(dialog));
    break;
  default:
    // No delegate method for leaving a page: it may be left, and nothing is shown.
    webkit_script_dialog_confirm_set_confirmed(dialog, TRUE);
    return TRUE;
  }
  request.message = optional_text(webkit_script_dialog_get_message(dialog));
  auto pending = std::make_shared<PendingDialog>(PendingDialog{dialog});
  ui_delegate::send_script_dialog(
      *self, self->frame(), request,
      [pending](const ui_delegate::ScriptDialogAnswer &a) { pending->answer(a); });
  if (pending->answered) {
    pending->dialog = nullptr; // WebKit's after this signal
  } else {
    // The delegate keeps its completion handler for later.
    webkit_script_dialog_ref(dialog);
    pending->kept = true;
  }
  return TRUE;
}

gboolean on_print(WebKitWebView *view, WebKitPrintOperation *op, gpointer data) {
  if (print_dialog_busy(view))
    return TRUE;
  // FALSE lets WebKit show the dialog of the frame that asked; TRUE drops the request.
  if (!static_cast<NativeWebView *>(data)->print_frame(op))
    return TRUE;
  hold_dialog_for_frame(view, op);
  return FALSE;
}

} // namespace

bool GtkNativeWindow::is_visible() const {
  if (!window_ || !gtk_widget_get_visible(GTK_WIDGET(window_)))
    return false;
  GdkWindow *gdk = gtk_widget_get_window(GTK_WIDGET(window_));
  return !gdk || !(gdk_window_get_state(gdk) & GDK_WINDOW_STATE_ICONIFIED);
}

bool NativeWebView::responds_to_selector(std::string_view selector) const {
  // A frame is printed through the operation WebKit made for its print request.
  return selector == "printOperationWithPrintInfo:" || selector == "_printOperationWithPrintInfo:forFrame:";
}

bool NativeWebView::print_frame(WebKitPrintOperation *requested) {
  frame_request_ = requested;
  frame_print_run_ = false;
  ui_delegate::send_print_request(*this, frame_);
  frame_request_ = nullptr;
  return frame_print_run_;
}

std::unique_ptr<PrintOperation> NativeWebView::print_operation(PrintInfo &info) {
  return make_print_operation(view_, info);
}

std::unique_ptr<PrintOperation> NativeWebView::frame_print_operation(PrintInfo &info, const FrameInfo &) {
  // Only while WebKit's request for the frame is being handled.
  return make_frame_print_operation(frame_request_, info, frame_print_run_);
}

NativeWindow *NativeWebView::window() {
  GtkWidget *top = gtk_widget_get_toplevel(GTK_WIDGET(view_));
  if (!top || !gtk_widget_is_toplevel(top) || !GTK_IS_WINDOW(top))
    return nullptr;
  window_.set(GTK_WINDOW(top));
  return &window_;
}

void attach_ui_delegate(WebKitWebView *view, WebKitWebContext *context) {
  auto ui_delegate = std::make_shared<delegate::Object>(ui_delegate_class(context));
  auto *native = new NativeWebView(view, std::move(ui_delegate));
  g_object_set_data_full(G_OBJECT(view), kNativeKey, native,
                         [](gpointer p) { delete static_cast<NativeWebView *>(p); });
  g_signal_connect(view, "script-dialog", G_CALLBACK(on_script_dialog), native);
  g_signal_connect(view, "print", G_CALLBACK(on_print), native);
}

NativeWebView *native_web_view(WebKitWebView *view) {
  return view ? static_cast<NativeWebView *>(g_object_get_data(G_OBJECT(view), kNativeKey)) : nullptr;
}

} // namespace shell::gtk
