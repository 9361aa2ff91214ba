// PrintInfo over one GtkPrintSettings and PrintOperation over WebKitPrintOperation.

#include "shell/print.h"

#include "native_web_view.h"
#include "shell/log.h"

namespace shell {

namespace {

class GtkPrintInfo final : public PrintInfo {
public:
  GtkPrintInfo() : settings_(gtk_print_settings_new()) {}
  ~GtkPrintInfo() override { g_object_unref(settings_); }
  GtkPrintSettings *settings() const { return settings_; }

private:
  GtkPrintSettings *settings_;
};

class WebKitPrint final : public PrintOperation {
public:
  WebKitPrint(WebKitWebView *view, GtkPrintInfo &info) : op_(webkit_print_operation_new(view)) {
    webkit_print_operation_set_print_settings(op_, info.settings());
  }
  ~WebKitPrint() override { g_object_unref(op_); }

  void set_shows_print_panel(bool on) override { print_panel_ = on; }
  // WebKit shows its own progress, if any; the flag changes nothing here.
  void set_shows_progress_panel(bool) override {}

  void run_modal_for_window(NativeWindow &window) override {
    GtkWindow *parent = static_cast<gtk::GtkNativeWindow &>(window).gtk_window();
    if (!print_panel_) {
      webkit_print_operation_print(op_);
      return;
    }
    // The panel runs from the event loop, so the caller goes on at once.
    struct Pending {
      WebKitPrintOperation *op;
      GtkWindow *parent;
    };
    auto *pending = new Pending{WEBKIT_PRINT_OPERATION(g_object_ref(op_)), GTK_WINDOW(g_object_ref(parent))};
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto *p = static_cast<Pending *>(data);
          log::target("shell")->info("print dialog shown");
          const auto response = webkit_print_operation_run_dialog(p->op, p->parent);
          log::target("shell")->info("print dialog closed: {}",
                                     response == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT ? "print" : "cancel");
          g_object_unref(p->op);
          g_object_unref(p->parent);
          delete p;
          return G_SOURCE_REMOVE;
        },
        pending);
  }

  bool run() override {
    if (!print_panel_) {
      webkit_print_operation_print(op_);
      return true;
    }
    log::target("shell")->info("print dialog shown");
    const bool printed =
        webkit_print_operation_run_dialog(op_, nullptr) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
    log::target("shell")->info("print dialog closed: {}", printed ? "print" : "cancel");
    return printed;
  }

private:
  WebKitPrintOperation *op_;
  bool print_panel_ = true;
};

} // namespace

// One settings object for the process, as the platform's shared print info: every print of every
// window starts from it.
PrintInfo &PrintInfo::shared() {
  static auto *info = new GtkPrintInfo; // lives as long as the process
  return *info;
}

std::unique_ptr<PrintOperation> gtk::make_print_operation(WebKitWebView *view, PrintInfo &info) {
  if (!view)
    return nullptr;
  return std::make_unique<WebKitPrint>(view, static_cast<GtkPrintInfo &>(info));
}

} // namespace shell
