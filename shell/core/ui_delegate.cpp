// Script dialogs and print requests of a web view, handed to its UI delegate.

#include "shell/web_view.h"

#include <utility>

namespace shell::ui_delegate {

namespace {

// Calls `done` once: with the first answer given, or with the default when dropped unanswered.
class Once {
public:
  explicit Once(std::function<void(const ScriptDialogAnswer &)> done) : done_(std::move(done)) {}
  // Dropping a Once that was never answered sends the default answer, so done runs once whether or
  // not an answer arrives.
  ~Once() { answer({}); }
  Once(const Once &) = delete;
  Once &operator=(const Once &) = delete;

  void answer(const ScriptDialogAnswer &a) {
    // exchange empties done_ before calling it, so later answers, including the destructor's, do
    // nothing.
    if (auto done = std::exchange(done_, nullptr))
      done(a);
  }

private:
  std::function<void(const ScriptDialogAnswer &)> done_;
};

} // namespace

void send_script_dialog(WebView &view, const FrameInfo &frame, const ScriptDialog &dialog,
                        std::function<void(const ScriptDialogAnswer &)> done) {
  // Shared by every block handed out; when the last copy goes away unanswered, the destructor
  // gives the default answer.
  auto once = std::make_shared<Once>(std::move(done));
  std::shared_ptr<delegate::Object> d = view.ui_delegate();
  if (!d)
    return; // `once` goes out of scope: the default answer
  switch (dialog.kind) {
  case ScriptDialog::Kind::alert:
    // An alert returns nothing, so it answers the default once dismissed.
    delegate::send<AlertPanel>(*d, kAlertPanel, &view, dialog.message, &frame,
                               delegate::Block<void()>([once] { once->answer({}); }));
    break;
  case ScriptDialog::Kind::confirm:
    delegate::send<ConfirmPanel>(*d, kConfirmPanel, &view, dialog.message, &frame,
                                 delegate::Block<void(bool)>([once](bool ok) {
                                   once->answer({ok, {}});
                                 }));
    break;
  case ScriptDialog::Kind::prompt:
    delegate::send<TextInputPanel>(
        *d, kTextInputPanel, &view, dialog.message, dialog.default_text, &frame,
        delegate::Block<void(const OptionalText &)>([once](const OptionalText &text) {
          // A prompt answer carries only the entered text; the bool stays false.
          once->answer({false, text});
        }));
    break;
  }
}

bool send_print_request(WebView &view, const FrameInfo &frame) {
  std::shared_ptr<delegate::Object> d = view.ui_delegate();
  if (!d)
    return false;
  // Tries the PDF print request first and sends PrintFrame only if that one returns false; with no
  // delegate, nothing is sent and false is returned.
  return delegate::send<PrintFramePdf>(*d, kPrintFramePdf, &view, &frame, LogicalSize{},
                                       delegate::Block<void()>([] {})) ||
         delegate::send<PrintFrame>(*d, kPrintFrame, &view, &frame);
}

} // namespace shell::ui_delegate
