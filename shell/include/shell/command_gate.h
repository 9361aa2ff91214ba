#pragma once
// The command gate: decides, for one request of the page-side bridge, whether it runs and where it
// goes; and the dispatcher that carries the decision out.

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "shell/acl.h"
#include "shell/command.h"

namespace shell {

// The command with which the page-side bridge collects data queued for it; every page may send it.
inline constexpr std::string_view kChannelFetchCommand = "plugin:__channel__|fetch";

// Request header that carries the bridge's request key.
inline constexpr std::string_view kInvokeKeyHeader = "Shell-Invoke-Key";

// A larger body, declared or read, is refused whatever the request's key.
inline constexpr std::size_t kMaxIpcBodySize = 1024 * 1024;
inline constexpr std::string_view kIpcBodyTooLarge = "IPC request body is larger than 1 MiB";

// Larger headers (the request line and every header field, as sent) are refused whatever the
// request's key.
inline constexpr std::size_t kMaxIpcHeadersSize = 64 * 1024;
inline constexpr std::string_view kIpcHeadersTooLarge = "IPC request headers are larger than 64 KiB";

// Requests dropped for their key that stay unanswered at most; past it the oldest is ended as a
// failed load.
inline constexpr std::size_t kMaxUnansweredIpcRequests = 64;

struct GateSettings {
  std::string asset_scheme;                    // local pages: <asset_scheme>://localhost
  std::vector<std::string> registered_schemes; // further schemes whose pages are local
  std::string invoke_key;                      // the key written into the page-side bridge
  std::string ipc_base;                        // "ipc://localhost/"; the command name follows
};

// One request over the IPC scheme, as the scheme handler received it. Headers are absent when the
// request does not carry them.
struct IpcRequest {
  std::string_view method;
  std::string_view uri;
  std::optional<std::string_view> origin;
  std::optional<std::string_view> invoke_key;
  std::optional<std::string_view> content_type;
  std::string_view body;
  std::string_view window_label;
  std::string_view webview_label;
  std::optional<std::string_view> content_length = std::nullopt; // the declared body size
  std::size_t headers_size = 0; // the request line and the header fields, as sent
};

namespace gate {
struct Dropped {};   // no answer at all
struct Preflight {}; // a CORS preflight: answer it with the CORS headers, nothing runs
struct Refused {
  std::string text;
};
struct OwnCommand {
  CommandCall call; // to the application's command handler
};
struct ComponentCommand {
  std::string group;
  CommandCall call; // call.command is the command part
};
} // namespace gate

using GateDecision =
    std::variant<gate::Dropped, gate::Preflight, gate::Refused, gate::OwnCommand, gate::ComponentCommand>;

class CommandGate {
public:
  CommandGate(GateSettings settings, std::shared_ptr<const acl::Authority> authority);

  // The decision that the headers alone give (a preflight, a refusal, or dropped for another key),
  // or nothing when the key matched and the body decides the rest. The body is not looked at.
  std::optional<GateDecision> judge_headers(const IpcRequest &request) const;

  // The whole decision, the headers first. Main thread; reads the authority under its lock only
  // for the look-up.
  GateDecision decide(const IpcRequest &request) const;

private:
  struct Judged {
    std::string name;
    bool local = false;
  };
  std::variant<GateDecision, Judged> read_headers(const IpcRequest &request) const;
  bool is_local(std::string_view scheme, std::string_view host, int port) const;

  GateSettings settings_;
  std::shared_ptr<const acl::Authority> authority_;
};

// Runs a component command on the component registered under `group`: nothing when no such
// component exists, else whether the component knew the command part.
using ComponentRunner =
    std::function<std::optional<bool>(std::string_view group, const CommandCall &, const Responder &)>;
// Runs one of the application's own commands; false when it is not one of them.
using OwnCommandRunner = std::function<bool(const CommandCall &, const Responder &)>;

// Carries out a decision: refusals and unknown commands are answered through `reply`; a dropped
// request and a preflight are left to the caller and nothing runs.
void dispatch(const GateDecision &decision, const Responder &reply, const OwnCommandRunner &own,
              const ComponentRunner &components);

} // namespace shell
