#pragma once
// One page request after the command gate let it through, and the way back to the page.

#include <functional>
#include <mutex>
#include <memory>
#include <string>

namespace shell {

struct CommandCall {
  std::string name;          // the whole name as sent ("panel_adresi", "plugin:window|title")
  std::string command;       // for component commands: the command part ("title"); else the name
  std::string args_json;     // the arguments as sent, JSON text ("{}" when none)
  std::string page_address;  // the page's origin as the transport reported it
  std::string window_label;  // label of the sending window
  std::string webview_label; // label of the sending web view
};

// Answers one request exactly once; later calls are ignored. Copyable; safe from any thread.
class Responder {
public:
  using Sink = std::function<void(bool ok, std::string payload)>;

  Responder() = default;
  explicit Responder(Sink sink) : state_(std::make_shared<State>(std::move(sink))) {}

  // Fulfils the page's promise with a JSON value (text such as "true" or "\"https://…\"").
  void resolve(std::string json_value) const { finish(true, std::move(json_value)); }
  // Rejects the page's promise with a text.
  void reject(std::string text) const { finish(false, std::move(text)); }

private:
  struct State {
    explicit State(Sink s) : sink(std::move(s)) {}
    Sink sink;
    std::once_flag once;
  };
  void finish(bool ok, std::string payload) const {
    if (!state_) return;
    std::call_once(state_->once, [&] {
      if (state_->sink) state_->sink(ok, std::move(payload));
    });
  }
  std::shared_ptr<State> state_;
};

} // namespace shell
