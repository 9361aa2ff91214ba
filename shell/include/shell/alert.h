#pragma once
// A modal alert with a message, buttons and an optional text field below them. Main thread only.

#include <memory>
#include <string>

namespace shell {

struct Rect {
  double x = 0;
  double y = 0;
  double width = 0;
  double height = 0;
};

class TextField {
public:
  static std::unique_ptr<TextField> create(Rect frame);
  virtual ~TextField() = default;

  virtual void set_string_value(const std::string &text) = 0;
  virtual std::string string_value() const = 0;
};

class Alert {
public:
  // What run_modal returns for the first button; the n-th button answers kFirstButtonReturn + n.
  static constexpr long kFirstButtonReturn = 1000;
  // What run_modal returns when the alert was closed without a button.
  static constexpr long kClosed = 0;

  static std::unique_ptr<Alert> create();
  virtual ~Alert() = default;

  virtual void set_message_text(const std::string &text) = 0;
  // Buttons stand in the order added; the first is the default.
  virtual void add_button(const std::string &title) = 0;
  // Shows the field below the message; the field must outlive the alert's run.
  virtual void set_accessory_view(TextField &field) = 0;
  virtual bool has_window() const = 0;
  virtual void set_initial_first_responder(TextField &field) = 0;
  // Shows the alert modally, attached to the application's main window, and returns when it is
  // answered.
  virtual long run_modal() = 0;
};

} // namespace shell
