// A web view's script dialogs and print requests handed to its UI delegate: the delegate's answers,
// and what happens without a delegate or method.

#include "shell/print.h"
#include "shell/web_view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <vector>

namespace {

using namespace shell;
using namespace shell::ui_delegate;
using delegate::Block;
using delegate::Object;
using delegate::Selector;
using Kind = ScriptDialog::Kind;

// Only the UI delegate is real here. The view answers no selector, makes no print operations and
// has no window.
class FakeWebView final : public WebView {
public:
  std::shared_ptr<Object> ui_delegate() const override { return delegate_; }
  void set_ui_delegate(std::shared_ptr<Object> d) override { delegate_ = std::move(d); }
  bool responds_to_selector(std::string_view) const override { return false; }
  std::unique_ptr<PrintOperation> print_operation(PrintInfo &) override { return nullptr; }
  std::unique_ptr<PrintOperation> frame_print_operation(PrintInfo &, const FrameInfo &) override {
    return nullptr;
  }
  NativeWindow *window() override { return nullptr; }

  // This member is public so tests can replace the delegate or clear it.
  std::shared_ptr<Object> delegate_;
};

// What the test delegate's methods do; set per test.
struct Script {
  // Holds the last method run and its text, with "<nil>" for an absent value; it stays empty if no
  // method ran.
  std::string seen;
  bool confirm = true;
  OptionalText text;
  // A negative count keeps the handler in `kept` instead of calling it.
  int calls = 1; // how often a method calls its handler
  // Calling it answers later; setting it to nullptr drops the last copy of the handler.
  Block<void()> kept;
} script;

void alert(Object &, const Selector &, WebView *, const OptionalText &message, const FrameInfo *,
           Block<void()> done) {
  script.seen = "alert " + message.value_or("<nil>");
  if (script.calls < 0) {
    script.kept = done;
    return;
  }
  for (int i = 0; i < script.calls; ++i)
    done();
}
void confirm(Object &, const Selector &, WebView *, const OptionalText &message, const FrameInfo *,
             Block<void(bool)> done) {
  script.seen = "confirm " + message.value_or("<nil>");
  if (script.calls < 0) {
    // The kept handler is wrapped so that a later call answers true.
    script.kept = [done] { done(true); };
    return;
  }
  for (int i = 0; i < script.calls; ++i)
    done(script.confirm);
}
// prompt never keeps its handler: a negative count only makes the loop run zero times.
void prompt(Object &, const Selector &, WebView *, const OptionalText &message, const OptionalText &initial,
            const FrameInfo *, Block<void(const OptionalText &)> done) {
  script.seen = "prompt " + message.value_or("<nil>") + " " + initial.value_or("<nil>");
  for (int i = 0; i < script.calls; ++i)
    done(script.text);
}
std::vector<std::string> prints;
void print_frame(Object &, const Selector &cmd, WebView *, const FrameInfo *) {
  prints.push_back(cmd);
}
void print_frame_pdf(Object &, const Selector &cmd, WebView *, const FrameInfo *, LogicalSize,
                     Block<void()> done) {
  prints.push_back(cmd);
  // The PDF variant must call its completion itself.
  done();
}

class UIDelegateRouting : public ::testing::Test {
protected:
  // script and prints are globals, so each test resets them. Each test also gets a fresh delegate
  // object of a fresh class.
  void SetUp() override {
    script = Script{};
    prints.clear();
    view.delegate_ = std::make_shared<Object>(cls);
  }
  void add_panels() {
    delegate::class_addMethod(*cls, kAlertPanel, alert, "v@:@@@@?");
    delegate::class_addMethod(*cls, kConfirmPanel, confirm, "v@:@@@@?");
    delegate::class_addMethod(*cls, kTextInputPanel, prompt, "v@:@@@@@?");
  }
  // Every answer `done` got.
  std::vector<ScriptDialogAnswer> run(Kind kind, OptionalText message = "m",
                                      OptionalText initial = std::nullopt) {
    std::vector<ScriptDialogAnswer> answers;
    send_script_dialog(view, frame, ScriptDialog{kind, message, initial},
                       [&answers](const ScriptDialogAnswer &a) { answers.push_back(a); });
    return answers;
  }

  std::shared_ptr<delegate::Class> cls = std::make_shared<delegate::Class>("UIDelegate");
  FakeWebView view;
  FrameInfo frame;
};

// With no delegate, or with a delegate lacking the method, each dialog kind is answered at once
// with confirmed false and no text. An empty `seen` shows that no method ran.
TEST_F(UIDelegateRouting, WithoutDelegateOrMethodDialogsGetTheDefaultAnswerAtOnce) {
  for (bool has_delegate : {false, true}) {
    if (!has_delegate)
      view.delegate_ = nullptr;
    else
      view.delegate_ = std::make_shared<Object>(cls);
    for (Kind kind : {Kind::alert, Kind::confirm, Kind::prompt}) {
      auto answers = run(kind, "m", "d");
      ASSERT_EQ(answers.size(), 1u);
      EXPECT_FALSE(answers[0].confirmed);
      EXPECT_EQ(answers[0].text, std::nullopt);
    }
  }
  EXPECT_EQ(script.seen, "");
}

// An alert reports confirmed false even though the delegate's confirm value is true. A prompt
// passes its text through as given, keeping "" and nullopt apart, and an absent default shows as
// "<nil>".
TEST_F(UIDelegateRouting, TheDelegatesAnswersReachThePage) {
  add_panels();
  struct Case {
    Kind kind;
    bool confirm;
    OptionalText text;
    OptionalText initial;
    std::string seen;
    ScriptDialogAnswer expected;
  };
  const Case cases[] = {
      {Kind::alert, true, {}, {}, "alert m", {false, {}}},
      {Kind::confirm, true, {}, {}, "confirm m", {true, {}}},
      {Kind::confirm, false, {}, {}, "confirm m", {false, {}}},
      {Kind::prompt, false, "typed", "d", "prompt m d", {false, "typed"}},
      {Kind::prompt, false, "", {}, "prompt m <nil>", {false, ""}}, // empty stays empty, not null
      {Kind::prompt, false, std::nullopt, "d", "prompt m d", {false, std::nullopt}},
  };
  for (const auto &c : cases) {
    script.confirm = c.confirm;
    script.text = c.text;
    auto answers = run(c.kind, "m", c.initial);
    ASSERT_EQ(answers.size(), 1u) << c.seen;
    EXPECT_EQ(script.seen, c.seen);
    EXPECT_EQ(answers[0].confirmed, c.expected.confirmed) << c.seen;
    EXPECT_EQ(answers[0].text, c.expected.text) << c.seen;
  }
}

// A handler called twice still yields one answer. A kept handler answers when it is called later,
// and dropping it after that adds nothing.
TEST_F(UIDelegateRouting, AHandlerAnswersOnceWhenCalledTwiceAndMayAnswerLater) {
  add_panels();
  script.calls = 2;
  EXPECT_EQ(run(Kind::confirm).size(), 1u);

  script.calls = -1; // keep the handler
  std::vector<ScriptDialogAnswer> answers;
  send_script_dialog(view, frame, ScriptDialog{Kind::confirm, "m", {}},
                     [&answers](const ScriptDialogAnswer &a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty());
  script.kept();
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_TRUE(answers[0].confirmed);
  script.kept = nullptr;
  EXPECT_EQ(answers.size(), 1u);
}

// Dropping the last copy of an uncalled handler delivers the default answer, confirmed false, at
// that moment.
TEST_F(UIDelegateRouting, AHandlerDroppedUncalledGivesTheDefaultAnswer) {
  add_panels();
  script.calls = -1;
  std::vector<ScriptDialogAnswer> answers;
  send_script_dialog(view, frame, ScriptDialog{Kind::confirm, "m", {}},
                     [&answers](const ScriptDialogAnswer &a) { answers.push_back(a); });
  EXPECT_TRUE(answers.empty());
  script.kept = nullptr;
  ASSERT_EQ(answers.size(), 1u);
  EXPECT_FALSE(answers[0].confirmed);
}

// With neither print method, or with no delegate, the request is dropped and false is returned.
// Once the PDF-size method is added it is chosen over the plain one, which the recorded selector
// order shows.
TEST_F(UIDelegateRouting, PrintRequestsPreferThePdfSizeMethodAndAreDroppedWithoutEither) {
  EXPECT_FALSE(send_print_request(view, frame));
  delegate::class_addMethod(*cls, kPrintFrame, print_frame, "v@:@@");
  EXPECT_TRUE(send_print_request(view, frame));
  delegate::class_addMethod(*cls, kPrintFramePdf, print_frame_pdf, "v@:@@{CGSize=dd}@?");
  EXPECT_TRUE(send_print_request(view, frame));
  EXPECT_EQ(prints, (std::vector<std::string>{kPrintFrame, kPrintFramePdf}));
  view.delegate_ = nullptr;
  EXPECT_FALSE(send_print_request(view, frame));
}

} // namespace
