#pragma once
// A window's native web view as the application sees it: its UI delegate, its print operations
// and its window. Main thread only.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "shell/delegate.h"
#include "shell/window.h"

namespace shell {

class PrintInfo;
class PrintOperation;

// The frame that started a request. The web view does not say which frame it was, so this
// carries nothing beyond its presence.
struct FrameInfo {};

class NativeWindow {
public:
  virtual ~NativeWindow() = default;
  virtual bool is_visible() const = 0;
};

class WebView {
public:
  virtual ~WebView() = default;

  // The object whose class answers the web view's UI requests; null when none.
  virtual std::shared_ptr<delegate::Object> ui_delegate() const = 0;
  virtual void set_ui_delegate(std::shared_ptr<delegate::Object> ui_delegate) = 0;
  // Whether the web view itself answers a message ("printOperationWithPrintInfo:", ...).
  virtual bool responds_to_selector(std::string_view selector) const = 0;
  // An operation that prints the web view's whole content; null when none could be made.
  virtual std::unique_ptr<PrintOperation> print_operation(PrintInfo &info) = 0;
  // An operation that prints one frame; null where the web view cannot print a single frame.
  virtual std::unique_ptr<PrintOperation> frame_print_operation(PrintInfo &info, const FrameInfo &frame) = 0;
  // The window that shows the web view; null when it is in none.
  virtual NativeWindow *window() = 0;
};

// What Window::with_native_objects hands to its function.
struct NativeWebViewObjects {
  WebView *web_view = nullptr;
};

// The UI-delegate methods the web view calls, by selector, with their types (see delegate::send).
namespace ui_delegate {

using OptionalText = std::optional<std::string>;

inline const delegate::Selector kAlertPanel =
    "webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler:";
inline const delegate::Selector kConfirmPanel =
    "webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler:";
inline const delegate::Selector kTextInputPanel =
    "webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:completionHandler:";
inline const delegate::Selector kPrintFrame = "_webView:printFrame:";
inline const delegate::Selector kPrintFramePdf = "_webView:printFrame:pdfFirstPageSize:completionHandler:";

using AlertPanel = void(WebView *, const OptionalText &message, const FrameInfo *, delegate::Block<void()>);
using ConfirmPanel = void(WebView *, const OptionalText &message, const FrameInfo *,
                          delegate::Block<void(bool)>);
using TextInputPanel = void(WebView *, const OptionalText &prompt, const OptionalText &default_text,
                            const FrameInfo *, delegate::Block<void(const OptionalText &)>);
using PrintFrame = void(WebView *, const FrameInfo *);
using PrintFramePdf = void(WebView *, const FrameInfo *, LogicalSize first_page, delegate::Block<void()>);

struct ScriptDialog {
  enum class Kind { alert, confirm, prompt };
  Kind kind = Kind::alert;
  OptionalText message;
  OptionalText default_text; // prompt only
};

struct ScriptDialogAnswer {
  bool confirmed = false; // confirm
  OptionalText text;      // prompt: null when cancelled
};

// Hands a page's script dialog to the web view's UI delegate. `done` runs exactly once: with the
// delegate's answer when it calls its completion handler (possibly later), or with the default answer
// (confirm false, prompt null) when there is no delegate or method, or every copy of the handler is
// dropped uncalled.
void send_script_dialog(WebView &view, const FrameInfo &frame, const ScriptDialog &dialog,
                        std::function<void(const ScriptDialogAnswer &)> done);

// Hands WebKit's print request to the delegate's PDF-size frame-print method, else to its plain
// frame-print method; without either the request is dropped. False when it was dropped.
bool send_print_request(WebView &view, const FrameInfo &frame);

} // namespace ui_delegate

} // namespace shell
