#pragma once
// The native web view object of a WebKitWebView: its UI delegate, to which the view's script
// dialogs and print requests go, its print operations and its window.

#include <memory>

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include "shell/web_view.h"

namespace shell::gtk {

class GtkNativeWindow final : public NativeWindow {
public:
  // Shown and not minimized.
  bool is_visible() const override;
  GtkWindow *gtk_window() const { return window_; }
  void set(GtkWindow *window) { window_ = window; }

private:
  GtkWindow *window_ = nullptr;
};

class NativeWebView final : public WebView {
public:
  NativeWebView(WebKitWebView *view, std::shared_ptr<delegate::Object> ui_delegate)
      : view_(view), ui_delegate_(std::move(ui_delegate)) {}

  std::shared_ptr<delegate::Object> ui_delegate() const override { return ui_delegate_; }
  void set_ui_delegate(std::shared_ptr<delegate::Object> ui_delegate) override {
    ui_delegate_ = std::move(ui_delegate);
  }
  bool responds_to_selector(std::string_view selector) const override;
  std::unique_ptr<PrintOperation> print_operation(PrintInfo &info) override;
  std::unique_ptr<PrintOperation> frame_print_operation(PrintInfo &info, const FrameInfo &frame) override;
  NativeWindow *window() override;

  WebKitWebView *view() const { return view_; }
  const FrameInfo &frame() const { return frame_; }

  // Hands WebKit's print request for a frame to the delegate; true when the delegate ran the print,
  // so that WebKit shows the frame's dialog.
  bool print_frame(WebKitPrintOperation *requested);

private:
  WebKitWebView *view_;
  // The frame print request being handed to the delegate, and whether it ran it.
  WebKitPrintOperation *frame_request_ = nullptr;
  bool frame_print_run_ = false;
  std::shared_ptr<delegate::Object> ui_delegate_;
  GtkNativeWindow window_;
  FrameInfo frame_;
};

// Gives the view a UI delegate of the shell's class (one class per web context) and sends the view's
// script dialogs and print requests to whatever delegate it has then. Call once per view.
void attach_ui_delegate(WebKitWebView *view, WebKitWebContext *context);

// The view's native object, made by attach_ui_delegate; null before.
NativeWebView *native_web_view(WebKitWebView *view);

// A print operation over a new WebKitPrintOperation of the view: the whole view.
std::unique_ptr<PrintOperation> make_print_operation(WebKitWebView *view, PrintInfo &info);
// A print operation over the one WebKit made for a frame's print request; running it sets
// handed_back, and WebKit then shows the frame's dialog.
std::unique_ptr<PrintOperation> make_frame_print_operation(WebKitPrintOperation *requested, PrintInfo &info,
                                                           bool &handed_back);
// True, with a warn record, when a print dialog of the view is open (or about to open): a new
// print request is then dropped.
bool print_dialog_busy(WebKitWebView *view);
// Counts WebKit's dialog for a frame's print request, run once the request returns, as the view's
// open print dialog until WebKit drops the operation (cancelled, or printed).
void hold_dialog_for_frame(WebKitWebView *view, WebKitPrintOperation *op);
// The shell's own print of the whole page: the shared settings with all four margins 0, the
// dialog attached to the window; returns at once.
Result<void> print_page(WebKitWebView *view, GtkWindow *window);

} // namespace shell::gtk
