// The command gate's decision for one request of the page-side bridge.

#include "shell/command_gate.h"
#include "shell/hex.h"

#include <algorithm>
#include <cctype>

#include <glib.h>

namespace shell {

namespace {

std::string lower(std::string_view text) {
  std::string out(text);
  for (char &c : out)
    c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

// The command name from the request address: the percent-decoded rest after the IPC base.
std::optional<std::string> command_name(std::string_view uri, std::string_view base) {
  // The address must begin with the base exactly, or the request is refused as malformed.
  if (!uri.starts_with(base))
    return std::nullopt;
  const std::string_view encoded = uri.substr(base.size());
  std::string name;
  name.reserve(encoded.size());
  for (std::size_t i = 0; i < encoded.size(); ++i) {
    const char c = encoded[i];
    // A query or fragment is not stripped; it makes the whole address malformed.
    if (c == '?' || c == '#')
      return std::nullopt;
    if (c != '%') {
      name += c;
      continue;
    }
    // A "%" needs two more characters: "a%4" is rejected, while "a%41" decodes to "aA".
    if (i + 2 >= encoded.size())
      return std::nullopt;
    const int high = hex_digit_value(encoded[i + 1]);
    const int low = hex_digit_value(encoded[i + 2]);
    if (high < 0 || low < 0)
      return std::nullopt;
    // Decoded bytes may be anything, including "|", which read_name later splits on.
    name += static_cast<char>(high * 16 + low);
    i += 2;
  }
  return name;
}

struct Origin {
  std::string scheme;
  std::string host;
  int port = -1; // none given
};

std::optional<Origin> parse_origin(std::string_view text) {
  const std::string owned(text);
  // With no flags, g_uri_parse accepts only absolute URIs. The GUri is released before returning,
  // after its strings have been copied into std::string.
  GUri *uri = g_uri_parse(owned.c_str(), G_URI_FLAGS_NONE, nullptr);
  if (!uri)
    return std::nullopt;
  Origin origin;
  origin.scheme = lower(g_uri_get_scheme(uri));
  // An address without a host leaves host empty.
  if (const char *host = g_uri_get_host(uri))
    origin.host = lower(host);
  origin.port = g_uri_get_port(uri);
  g_uri_unref(uri);
  return origin;
}

// Parameters after ";" are ignored, and spaces and tabs are trimmed before a case-insensitive
// compare: " Application/JSON; charset=utf-8" passes.
bool is_json_media_type(std::string_view value) {
  const std::string_view type = value.substr(0, value.find(';'));
  const auto first = type.find_first_not_of(" \t");
  if (first == std::string_view::npos)
    return false;
  const auto last = type.find_last_not_of(" \t");
  return lower(type.substr(first, last - first + 1)) == "application/json";
}

struct CommandName {
  bool component = false;
  std::string_view group;
  std::string_view part;
};

// A name without "plugin:" is an own command. "plugin:fs" gives group "fs" and an empty part, and
// "plugin:fs|read|x" gives group "fs" and part "read", dropping what follows the second bar.
CommandName read_name(std::string_view name) {
  constexpr std::string_view prefix = "plugin:";
  if (!name.starts_with(prefix))
    return {};
  const std::string_view rest = name.substr(prefix.size());
  const auto bar = rest.find('|');
  if (bar == std::string_view::npos)
    return {true, rest, {}};
  const std::string_view after = rest.substr(bar + 1);
  return {true, rest.substr(0, bar), after.substr(0, after.find('|'))};
}

// A Content-Length over the cap; one that is not a number is left to the read size.
bool declared_too_large(std::string_view value) {
  // At most 19 digits always fits in unsigned long long, so stoull cannot throw here.
  if (value.empty() || value.size() > 19 ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; }))
    return false;
  return std::stoull(std::string(value)) > kMaxIpcBodySize;
}

gate::Refused refused(std::string text) {
  return gate::Refused{std::move(text)};
}

} // namespace

CommandGate::CommandGate(GateSettings settings, std::shared_ptr<const acl::Authority> authority)
    : settings_(std::move(settings)), authority_(std::move(authority)) {
  // Schemes are lowercased once here, to compare equal with the lowercased origin scheme.
  settings_.asset_scheme = lower(settings_.asset_scheme);
  for (auto &scheme : settings_.registered_schemes)
    scheme = lower(scheme);
}

bool CommandGate::is_local(std::string_view scheme, std::string_view host, int port) const {
  // Under the asset origin, whatever the port.
  if (scheme == settings_.asset_scheme && host == "localhost")
    return true;
  // Relative to the base address: same scheme, host and port. The front end is a folder, so the
  // base address is the asset origin itself.
  const Origin base{settings_.asset_scheme, "localhost", -1};
  if (scheme == base.scheme && host == base.host && port == base.port)
    return true;
  // A registered scheme is local whatever its host and port.
  return std::find(settings_.registered_schemes.begin(), settings_.registered_schemes.end(), scheme) !=
         settings_.registered_schemes.end();
}

// Checks run in a fixed order, and the first failure gives the refusal text. OPTIONS is answered
// as a preflight before the method, name, Origin and key are checked. A wrong key gives Dropped,
// not Refused, so no error text reaches the page.
std::variant<GateDecision, CommandGate::Judged> CommandGate::read_headers(const IpcRequest &request) const {
  if (request.headers_size > kMaxIpcHeadersSize)
    return refused(std::string(kIpcHeadersTooLarge));
  if (request.method == "OPTIONS")
    return gate::Preflight{};
  if (request.content_length && declared_too_large(*request.content_length))
    return refused(std::string(kIpcBodyTooLarge));
  if (request.method != "POST")
    return refused("IPC request must be a POST");
  std::optional<std::string> name = command_name(request.uri, settings_.ipc_base);
  if (!name)
    return refused("IPC request has a malformed command address");
  if (!request.origin)
    return refused("IPC request has no Origin header");
  const std::optional<Origin> origin = parse_origin(*request.origin);
  if (!origin)
    return refused("IPC request's Origin is not an address");
  if (!request.invoke_key)
    return refused("IPC request has no " + std::string(kInvokeKeyHeader) + " header");
  if (!request.content_type || !is_json_media_type(*request.content_type))
    return refused("IPC request is not application/json");

  const bool local = is_local(origin->scheme, origin->host, origin->port);
  if (*request.invoke_key != settings_.invoke_key)
    return gate::Dropped{};
  return Judged{std::move(*name), local};
}

// Lets the caller decide before reading the body. nullopt means the headers passed and the request
// still needs decide.
std::optional<GateDecision> CommandGate::judge_headers(const IpcRequest &request) const {
  auto judged = read_headers(request);
  if (auto *decision = std::get_if<GateDecision>(&judged))
    return std::move(*decision);
  return std::nullopt;
}

GateDecision CommandGate::decide(const IpcRequest &request) const {
  auto judged = read_headers(request);
  if (auto *decision = std::get_if<GateDecision>(&judged))
    return std::move(*decision);
  const auto &[name, local] = std::get<Judged>(judged);
  // The real body size is checked too, since Content-Length may be missing or may not be a number.
  if (request.body.size() > kMaxIpcBodySize)
    return refused(std::string(kIpcBodyTooLarge));
  if (!nlohmann::json::accept(request.body))
    return refused("IPC request body is not JSON");

  // Without an authority nothing has access.
  const acl::Access access = authority_ ? authority_->check(name, request.window_label, request.webview_label,
                                                            acl::Page{local, *request.origin})
                                        : acl::Access{};
  const CommandName parts = read_name(name);

  // A non-plugin command from a local page passes without a grant unless the table sets
  // own_command_permissions. kChannelFetchCommand always passes, and every plugin command needs a
  // grant.
  const bool own_without_table = !parts.component && local && !access.own_command_permissions;
  if (!own_without_table && !access.grants && name != kChannelFetchCommand)
    return refused("Command " + name + " not allowed by ACL");

  CommandCall call;
  call.name = name;
  call.args_json = std::string(request.body);
  call.page_address = std::string(*request.origin);
  call.window_label = std::string(request.window_label);
  call.webview_label = std::string(request.webview_label);
  // Own commands keep their full name as command; component commands carry only the part after the
  // bar.
  if (!parts.component) {
    call.command = name;
    return gate::OwnCommand{std::move(call)};
  }
  call.command = std::string(parts.part);
  return gate::ComponentCommand{std::string(parts.group), std::move(call)};
}

// Preflight and Dropped decisions get no reply here. own returns false for an unknown command.
// components returns nullopt for an unknown group and false for an unknown command.
void dispatch(const GateDecision &decision, const Responder &reply, const OwnCommandRunner &own,
              const ComponentRunner &components) {
  if (const auto *r = std::get_if<gate::Refused>(&decision)) {
    reply.reject(r->text);
  } else if (const auto *o = std::get_if<gate::OwnCommand>(&decision)) {
    if (!own(o->call, reply))
      reply.reject("Command " + o->call.name + " not found");
  } else if (const auto *c = std::get_if<gate::ComponentCommand>(&decision)) {
    const std::optional<bool> known = components(c->group, c->call, reply);
    if (!known)
      reply.reject("plugin " + c->group + " not found");
    else if (!*known)
      reply.reject("Command " + c->call.command + " not found");
  }
}

} // namespace shell
