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
  bool is_visible() const override { return window_ && gtk_widget_get_visible(GTK_WIDGET(window_)); }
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

private:
  WebKitWebView *view_;
  std::shared_ptr<delegate::Object> ui_delegate_;
  GtkNativeWindow window_;
  FrameInfo frame_;
};

// Gives the view a UI delegate of the shell's class (one class per web context) and sends the view's
// script dialogs and print requests to whatever delegate it has then. Call once per view.
void attach_ui_delegate(WebKitWebView *view, WebKitWebContext *context);

// The view's native object, made by attach_ui_delegate; null before.
NativeWebView *native_web_view(WebKitWebView *view);

// A print operation over a new WebKitPrintOperation of the view.
std::unique_ptr<PrintOperation> make_print_operation(WebKitWebView *view, PrintInfo &info);

} // namespace shell::gtk
