// PrintInfo over one GtkPrintSettings and GtkPageSetup, PrintOperation over WebKitPrintOperation.

#include "shell/print.h"

#include "leaving.h"
#include "native_web_view.h"
#include "shell/log.h"

namespace shell {

namespace gtk {

class GtkPrintInfo final : public PrintInfo {
public:
  GtkPrintInfo() : settings_(gtk_print_settings_new()), page_setup_(gtk_page_setup_new()) {}
  ~GtkPrintInfo() override {
    g_object_unref(settings_);
    g_object_unref(page_setup_);
  }

  // The operation starts from copies: its dialog keeps its own.
  void give_to(WebKitPrintOperation *op) const {
    GtkPrintSettings *settings = gtk_print_settings_copy(settings_);
    GtkPageSetup *page_setup = gtk_page_setup_copy(page_setup_);
    webkit_print_operation_set_print_settings(op, settings);
    webkit_print_operation_set_page_setup(op, page_setup);
    g_object_unref(settings);
    g_object_unref(page_setup);
  }

  // Keeps the printer, copies and the rest that the user chose in the operation's dialog.
  void take_from(WebKitPrintOperation *op) {
    if (GtkPrintSettings *settings = webkit_print_operation_get_print_settings(op)) {
      g_object_unref(settings_);
      settings_ = gtk_print_settings_copy(settings);
    }
    if (GtkPageSetup *page_setup = webkit_print_operation_get_page_setup(op)) {
      g_object_unref(page_setup_);
      page_setup_ = gtk_page_setup_copy(page_setup);
    }
  }

  void set_zero_margins() {
    gtk_page_setup_set_top_margin(page_setup_, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_right_margin(page_setup_, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_bottom_margin(page_setup_, 0, GTK_UNIT_POINTS);
    gtk_page_setup_set_left_margin(page_setup_, 0, GTK_UNIT_POINTS);
  }

private:
  GtkPrintSettings *settings_;
  GtkPageSetup *page_setup_;
};

namespace {

constexpr const char *kDialogOpenKey = "shell-print-dialog-open";

// One print dialog per web view at a time: a page that asks again and again while one is open
// does not stack dialogs the user has to close one by one.
bool claim_dialog(WebKitWebView *view) {
  if (print_dialog_busy(view))
    return false;
  g_object_set_data(G_OBJECT(view), kDialogOpenKey, GINT_TO_POINTER(1));
  return true;
}

void release_dialog(WebKitWebView *view) {
  g_object_set_data(G_OBJECT(view), kDialogOpenKey, nullptr);
}

bool window_leaving(WebKitWebView *view) {
  GtkWidget *top = gtk_widget_get_toplevel(GTK_WIDGET(view));
  return GTK_IS_WINDOW(top) && is_leaving(GTK_WINDOW(top));
}

// Runs the dialog of a whole-view operation and keeps the user's choices. The dialog's own modal
// loop goes on dispatching the main context: the window repaints and its handlers run meanwhile.
bool run_dialog(WebKitPrintOperation *op, GtkWindow *parent, GtkPrintInfo &info) {
  log::target("shell")->info("print dialog shown");
  const bool printed = webkit_print_operation_run_dialog(op, parent) == WEBKIT_PRINT_OPERATION_RESPONSE_PRINT;
  if (printed)
    info.take_from(op);
  log::target("shell")->info("print dialog closed: {}", printed ? "print" : "cancel");
  return printed;
}

// Prints the whole web view (WebKit's main frame).
class WholeViewPrint final : public PrintOperation {
public:
  WholeViewPrint(WebKitWebView *view, GtkPrintInfo &info)
      : view_(WEBKIT_WEB_VIEW(g_object_ref(view))), op_(webkit_print_operation_new(view)), info_(info) {
    info.give_to(op_);
  }
  ~WholeViewPrint() override {
    g_object_unref(op_);
    g_object_unref(view_);
  }

  void set_shows_print_panel(bool on) override { print_panel_ = on; }
  // WebKit shows its own progress, if any; the flag changes nothing here.
  void set_shows_progress_panel(bool) override {}

  void run_modal_for_window(NativeWindow &window) override {
    if (!print_panel_) {
      webkit_print_operation_print(op_);
      return;
    }
    if (!claim_dialog(view_))
      return;
    // The dialog runs from the event loop, so the caller goes on at once.
    struct Pending {
      WebKitWebView *view;
      WebKitPrintOperation *op;
      GtkWindow *parent;
      GtkPrintInfo *info;
    };
    GtkWindow *parent = static_cast<GtkNativeWindow &>(window).gtk_window();
    auto *pending =
        new Pending{WEBKIT_WEB_VIEW(g_object_ref(view_)), WEBKIT_PRINT_OPERATION(g_object_ref(op_)),
                    GTK_WINDOW(g_object_ref(parent)), &info_};
    g_idle_add(
        [](gpointer data) -> gboolean {
          auto *p = static_cast<Pending *>(data);
          // The window may have closed, or be closing, in the meantime.
          if (gtk_widget_get_toplevel(GTK_WIDGET(p->view)) == GTK_WIDGET(p->parent) && !is_leaving(p->parent))
            run_dialog(p->op, p->parent, *p->info);
          release_dialog(p->view);
          g_object_unref(p->op);
          g_object_unref(p->parent);
          g_object_unref(p->view);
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
    if (!claim_dialog(view_))
      return false;
    const bool printed = run_dialog(op_, nullptr, info_);
    release_dialog(view_);
    return printed;
  }

private:
  WebKitWebView *view_;
  WebKitPrintOperation *op_;
  GtkPrintInfo &info_;
  bool print_panel_ = true;
};

// The operation that WebKit made for a frame's own print request. Only WebKit can run its dialog
// for that frame, once the request has returned; running it here hands it back to WebKit with the
// shared settings, and the user's choices come back when it has printed.
class FramePrint final : public PrintOperation {
public:
  FramePrint(WebKitPrintOperation *op, GtkPrintInfo &info, bool &handed_back)
      : op_(WEBKIT_PRINT_OPERATION(g_object_ref(op))), info_(info), handed_back_(handed_back) {}
  ~FramePrint() override { g_object_unref(op_); }

  // WebKit always shows the dialog for a frame's print and its own progress, if any.
  void set_shows_print_panel(bool) override {}
  void set_shows_progress_panel(bool) override {}

  void run_modal_for_window(NativeWindow &) override { hand_back(); }

  // The dialog runs in WebKit's modal loop after the request returns: true means it was handed on.
  bool run() override {
    hand_back();
    return true;
  }

private:
  void hand_back() {
    if (handed_back_)
      return;
    info_.give_to(op_);
    g_signal_connect(op_, "finished", G_CALLBACK(+[](WebKitPrintOperation *op, gpointer data) {
                       static_cast<GtkPrintInfo *>(data)->take_from(op);
                     }),
                     &info_);
    log::target("shell")->info("print dialog handed to the frame's print request");
    handed_back_ = true;
  }

  WebKitPrintOperation *op_;
  GtkPrintInfo &info_;
  bool &handed_back_;
};

GtkPrintInfo &shared_info() {
  static auto *info = new GtkPrintInfo; // lives as long as the process
  return *info;
}

} // namespace

bool print_dialog_busy(WebKitWebView *view) {
  if (window_leaving(view)) {
    log::target("shell")->info("the window is closing; the print request is dropped");
    return true;
  }
  if (!g_object_get_data(G_OBJECT(view), kDialogOpenKey))
    return false;
  log::target("shell")->warn("print dialog already open; the request is dropped");
  return true;
}

void hold_dialog_for_frame(WebKitWebView *view, WebKitPrintOperation *op) {
  if (!claim_dialog(view))
    return;
  // WebKit drops its operation when the dialog was cancelled, or once the print has finished.
  g_object_weak_ref(
      G_OBJECT(op),
      [](gpointer data, GObject *) {
        auto *held = static_cast<WebKitWebView *>(data);
        release_dialog(held);
        g_object_unref(held);
      },
      g_object_ref(view));
}

std::unique_ptr<PrintOperation> make_print_operation(WebKitWebView *view, PrintInfo &info) {
  if (!view)
    return nullptr;
  return std::make_unique<WholeViewPrint>(view, static_cast<GtkPrintInfo &>(info));
}

std::unique_ptr<PrintOperation> make_frame_print_operation(WebKitPrintOperation *requested, PrintInfo &info,
                                                           bool &handed_back) {
  if (!requested)
    return nullptr;
  return std::make_unique<FramePrint>(requested, static_cast<GtkPrintInfo &>(info), handed_back);
}

Result<void> print_page(WebKitWebView *view, GtkWindow *window) {
  if (!view || !window)
    return make_error("the web view is gone");
  GtkPrintInfo &info = shared_info();
  info.set_zero_margins();
  GtkNativeWindow parent;
  parent.set(window);
  WholeViewPrint(view, info).run_modal_for_window(parent);
  return {};
}

} // namespace gtk

// One settings object for the process, as the platform's shared print info: every print of every
// window starts from it and keeps what the user chose in its dialog.
PrintInfo &PrintInfo::shared() {
  return gtk::shared_info();
}

} // namespace shell
