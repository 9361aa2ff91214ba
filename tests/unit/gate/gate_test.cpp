/*
 * Drives CommandGate end to end. send and run build an IpcRequest, ask the gate to decide, then
 * pass the decision to dispatch with a reply callback and two handler callbacks. Outcome records
 * the text the page would get and which handlers ran. The table-driven tests cover every command
 * kind from pages that differ in origin, window and key, plus the origin rule and malformed
 * requests. They also cover judging by headers alone with size caps, and own commands governed by
 * the table.
 */
#include <gtest/gtest.h>

#include <optional>
#include <set>
#include <string>
#include <vector>

#include "shell/command_gate.h"
#include "src/lib/yetki_tablosu.h"

using namespace shell;

namespace {

// The key every gate here is built with; requests carrying any other key get no reply at all.
constexpr const char *kKey = "3f9c2a77e1d04b5e8a6f0c1d2e3f4a5b";
constexpr const char *kStartPage = "kovrem://localhost";
constexpr const char *kPanelPage = "https://panel.kovrem.test";

GateSettings settings() {
  return GateSettings{"kovrem", {}, kKey, "ipc://localhost/"};
}

// The function-local static is initialised once, on first call, from the factory's result
// dereferenced unchecked; every gate made by send shares this one authority.
std::shared_ptr<const acl::Authority> app_authority() {
  static const auto authority = *kovrem::yetki_otoritesi();
  return authority;
}

// Percent-encodes every byte except letters, digits, '_', '-' and '.', in upper-case hex. For
// example, "plugin:window|title" becomes "plugin%3Awindow%7Ctitle", so the gate has to decode the
// path before it can look up the name.
std::string encode(const std::string &name) {
  std::string out;
  for (unsigned char c : name) {
    if (std::isalnum(c) || c == '_' || c == '-' || c == '.') {
      out += static_cast<char>(c);
    } else {
      // Four bytes hold '%', two hex digits and the terminator; c is unsigned, so a byte above
      // 0x7F still prints as two digits.
      char buf[4];
      std::snprintf(buf, sizeof buf, "%%%02X", c);
      out += buf;
    }
  }
  return out;
}

// The defaults describe the start page, in window main, with the right key; each test sender
// changes one field.
struct Sender {
  std::optional<std::string> origin = kStartPage;
  std::string key = kKey;
  std::string window = "main";
};

// What the page sees, plus what ran behind the gate. Stands in for the scheme handler: registered
// components as the shell has them (none for "tray"); the own handler answers only "panel_adresi".
struct Outcome {
  // Stays "no answer" when the reply callback never fires, which is how a dropped request shows up
  // in the expectations.
  std::string answer = "no answer";
  // One entry per handler call, "own <name>" or "<group> <command>", in call order; tests use an
  // empty list to prove the gate stopped the request.
  std::vector<std::string> ran;
  // The last call a handler received, kept so tests can check what was handed on.
  std::optional<CommandCall> call;
};

// A Preflight decision is marked before dispatch; if dispatch then calls the reply callback, that
// answer overwrites the mark.
Outcome run(const CommandGate &gate, const IpcRequest &request) {
  Outcome out;
  Responder reply(
      [&](bool ok, std::string payload) { out.answer = (ok ? "resolved " : "rejected ") + payload; });
  const GateDecision decision = gate.decide(request);
  if (std::holds_alternative<gate::Preflight>(decision))
    out.answer = "preflight";
  // Records every call but resolves only panel_adresi. Returning false for any other name leaves
  // the answer to dispatch, which the tests expect to be a "not found" rejection.
  const OwnCommandRunner own = [&](const CommandCall &call, const Responder &r) {
    out.ran.push_back("own " + call.name);
    out.call = call;
    if (call.name != "panel_adresi")
      return false;
    r.resolve("\"https://panel.kovrem.test/\"");
    return true;
  };
  // Returning nullopt for a group outside the set is expected to give "plugin <group> not found".
  // A known group records the call and answers window|title and __channel__|fetch. It returns
  // false for the rest, which gives "<command> not found".
  const ComponentRunner components = [&](std::string_view group, const CommandCall &call,
                                         const Responder &r) -> std::optional<bool> {
    // std::less<> lets contains take the string_view group directly; "tray" is absent, so tray
    // calls fall to the nullopt path.
    static const std::set<std::string, std::less<>> registered = {
        "app",     "event",  "image",       "menu",   "path",         "resources",
        "webview", "window", "__channel__", "opener", "window-state", "updater"};
    if (!registered.contains(group))
      return std::nullopt;
    out.ran.push_back(std::string(group) + " " + call.command);
    out.call = call;
    if (group == "window" && call.command == "title")
      r.resolve("\"Kovrem\"");
    else if (group == "__channel__" && call.command == "fetch")
      r.resolve("[]");
    else
      return false;
    return true;
  };
  dispatch(decision, reply, own, components);
  return out;
}

// Each call builds a new gate from fresh settings and the shared authority, so nothing carries
// from one request to the next.
Outcome send(const std::string &name, const Sender &sender, const std::string &body = "{}") {
  const CommandGate gate(settings(), app_authority());
  const std::string uri = "ipc://localhost/" + encode(name);
  // The origin is left empty here and set only when the sender has one, so the no_origin sender
  // sends no Origin header at all. Window and web-view labels are both the sender's window.
  IpcRequest request{"POST", uri, {}, sender.key, "application/json", body, sender.window, sender.window};
  if (sender.origin)
    request.origin = *sender.origin;
  return run(gate, request);
}

} // namespace

TEST(CommandGate, DecidesEveryKindOfRequestFromEveryKindOfPage) {
  const Sender start;
  const Sender panel{kPanelPage};
  const Sender other_window{kStartPage, kKey, "second"};
  const Sender forged{kStartPage, "0000", "main"};
  const Sender no_origin{std::nullopt};
  const std::string acl = "rejected Command ";
  const std::string no_answer = "no answer";
  const std::string origin_error = "rejected IPC request has no Origin header";

  // The expected answer for one command from each of the five senders, in the order of the columns
  // below.
  struct Row {
    std::string name;
    std::string start, panel, other_window, forged, no_origin;
  };
  // For commands the table does not allow. Senders with the right key and an Origin get the ACL
  // refusal, the forged key gets no reply, and the missing Origin gets the origin error.
  const auto refused_by_acl = [&](const std::string &name) {
    const std::string text = acl + name + " not allowed by ACL";
    return Row{name, text, text, text, no_answer, origin_error};
  };
  // Own commands run for local pages in any window, but the panel page is refused them.
  // olmayan_komut is not in the table, yet the start page reaches the handler and gets "not
  // found". Component commands run only from window main on a local page. __channel__|fetch
  // resolves even from the panel page. A name with no '|' or an extra '|' part is refused like an
  // unknown command.
  const std::vector<Row> rows = {
      {"panel_adresi", "resolved \"https://panel.kovrem.test/\"", acl + "panel_adresi not allowed by ACL",
       "resolved \"https://panel.kovrem.test/\"", no_answer, origin_error},
      {"olmayan_komut", acl + "olmayan_komut not found", acl + "olmayan_komut not allowed by ACL",
       acl + "olmayan_komut not found", no_answer, origin_error},
      {"plugin:window|title", "resolved \"Kovrem\"", acl + "plugin:window|title not allowed by ACL",
       acl + "plugin:window|title not allowed by ACL", no_answer, origin_error},
      // The stand-in "app" component knows none of its commands.
      {"plugin:app|name", acl + "name not found", acl + "plugin:app|name not allowed by ACL",
       acl + "plugin:app|name not allowed by ACL", no_answer, origin_error},
      {"plugin:tray|new", "rejected plugin tray not found", acl + "plugin:tray|new not allowed by ACL",
       acl + "plugin:tray|new not allowed by ACL", no_answer, origin_error},
      refused_by_acl("plugin:webview|set_webview_zoom"),
      refused_by_acl("plugin:webview|print"),
      refused_by_acl("plugin:opener|open_url"),
      refused_by_acl("plugin:opener|reveal_item_in_dir"),
      refused_by_acl("plugin:updater|check"),
      refused_by_acl("plugin:updater|download_and_install"),
      refused_by_acl("plugin:window-state|save_window_state"),
      refused_by_acl("plugin:log|log"),
      refused_by_acl("plugin:app"),
      refused_by_acl("plugin:window|title|x"),
      refused_by_acl("plugin:window|set_title"),
      {"plugin:__channel__|fetch", "resolved []", "resolved []", "resolved []", no_answer, origin_error},
  };

  for (const Row &row : rows) {
    // Pairs each sender with the row field it should produce; the order matches names below.
    const std::pair<const Sender *, const std::string *> columns[] = {{&start, &row.start},
                                                                      {&panel, &row.panel},
                                                                      {&other_window, &row.other_window},
                                                                      {&forged, &row.forged},
                                                                      {&no_origin, &row.no_origin}};
    const char *names[] = {"start page", "panel page", "other window", "forged key", "no Origin"};
    // 5 is the length of both columns and names.
    for (std::size_t i = 0; i < 5; ++i) {
      const Outcome out = send(row.name, *columns[i].first);
      EXPECT_EQ(out.answer, *columns[i].second) << row.name << " from " << names[i];
      // A request that the gate stops reaches no handler.
      const bool stopped = out.answer.find("not allowed by ACL") != std::string::npos ||
                           out.answer.starts_with("rejected IPC") || out.answer == no_answer;
      // Only an ACL refusal, an "IPC" rejection or no reply count as stopped. "not found" answers
      // arise after a handler was asked, so they are not checked here.
      if (stopped) {
        EXPECT_TRUE(out.ran.empty()) << row.name << " from " << names[i];
      }
    }
  }
}

TEST(CommandGate, HandsOnTheCallAsSent) {
  // The handler should receive the full name, the text after '|' as command, the body unchanged,
  // the sender's Origin as page_address and both labels.
  const Outcome component = send("plugin:window|title", Sender{}, R"({"a":[1,2]})");
  ASSERT_TRUE(component.call);
  EXPECT_EQ(component.call->name, "plugin:window|title");
  EXPECT_EQ(component.call->command, "title");
  EXPECT_EQ(component.call->args_json, R"({"a":[1,2]})");
  EXPECT_EQ(component.call->page_address, kStartPage);
  EXPECT_EQ(component.call->window_label, "main");
  EXPECT_EQ(component.call->webview_label, "main");

  // panel_ulasilabilir is not among the names the own handler resolves, so only what the handler
  // received is checked, not the answer.
  const Outcome own = send("panel_ulasilabilir", Sender{kStartPage, kKey, "main"});
  ASSERT_TRUE(own.call);
  EXPECT_EQ(own.call->name, "panel_ulasilabilir");
  EXPECT_EQ(own.call->command, "panel_ulasilabilir");
  EXPECT_EQ(own.ran, std::vector<std::string>{"own panel_ulasilabilir"});
}

TEST(CommandGate, LocalOnlyUnderTheAssetOrigin) {
  struct Case {
    const char *origin;
    bool local;
  };
  const Case cases[] = {
      {"kovrem://localhost", true},
      {"kovrem://localhost:8080", true},
      {"KOVREM://LOCALHOST", true},
      {"kovrem://localhost.evil.test", false},
      {"kovrem://evil.localhost", false},
      {"kovrem://localhostx", false},
      {"kovrem://user@evil.test", false},
      {"kovrem://localhost@evil.test", false},
      {"http://localhost", false},
      {"https://localhost", false},
      {"http://kovrem.localhost", false},
      {"ipc://localhost", false},
      {"about:blank", false},
      {"data:text/html,x", false},
      {"https://panel.kovrem.test", false},
  };
  for (const Case &c : cases) {
    const Outcome out = send("panel_adresi", Sender{c.origin});
    EXPECT_EQ(out.answer, c.local ? "resolved \"https://panel.kovrem.test/\""
                                  : "rejected Command panel_adresi not allowed by ACL")
        << c.origin;
  }
}

TEST(CommandGate, SchemesRegisteredWithTheShellAreLocal) {
  GateSettings s = settings();
  s.registered_schemes = {"extra"};
  const CommandGate gate(s, app_authority());
  IpcRequest request{
      "POST", "ipc://localhost/panel_adresi", "extra://anything:1", kKey, "application/json", "{}", "main",
      "main"};
  EXPECT_EQ(run(gate, request).answer, "resolved \"https://panel.kovrem.test/\"");
  request.origin = "https://panel.kovrem.test";
  EXPECT_EQ(run(gate, request).answer, "rejected Command panel_adresi not allowed by ACL");
}

TEST(CommandGate, MalformedRequestsRunNothing) {
  const CommandGate gate(settings(), app_authority());
  const IpcRequest good{
      "POST", "ipc://localhost/panel_adresi", kStartPage, kKey, "application/json", "{}", "main", "main"};
  // The baseline must resolve, so each failing case below fails only because of its change.
  ASSERT_EQ(run(gate, good).answer, "resolved \"https://panel.kovrem.test/\"");

  struct Case {
    const char *what;
    IpcRequest request;
    std::string answer;
  };
  // Copies the good request and applies one change, so each case differs from it in one field (two
  // for the forged-key case).
  auto with = [&](auto change) {
    IpcRequest r = good;
    change(r);
    return r;
  };
  // Also used for "null", an empty string, a port above 65535 (99999) and an origin with no
  // scheme.
  const std::string bad_origin = "rejected IPC request's Origin is not an address";
  const std::string bad_address = "rejected IPC request has a malformed command address";
  // The forged key with a bad body gets no reply, so the key is judged before the body is parsed.
  // Content type is matched without case and with parameters allowed. Escapes in the path are
  // decoded before lookup, so %5F reaches panel_adresi and %00 leaves a NUL inside the name. A
  // query, a fragment, another host or a broken escape is rejected as a malformed address.
  const std::vector<Case> cases = {
      {"GET", with([](IpcRequest &r) { r.method = "GET"; }), "rejected IPC request must be a POST"},
      {"preflight", with([](IpcRequest &r) { r.method = "OPTIONS"; }), "preflight"},
      {"origin null", with([](IpcRequest &r) { r.origin = "null"; }), bad_origin},
      {"origin empty", with([](IpcRequest &r) { r.origin = ""; }), bad_origin},
      {"origin bad port", with([](IpcRequest &r) { r.origin = "kovrem://localhost:99999"; }), bad_origin},
      {"origin no scheme", with([](IpcRequest &r) { r.origin = "//localhost"; }), bad_origin},
      {"no key header", with([](IpcRequest &r) { r.invoke_key.reset(); }),
       "rejected IPC request has no Shell-Invoke-Key header"},
      {"no content type", with([](IpcRequest &r) { r.content_type.reset(); }),
       "rejected IPC request is not application/json"},
      {"text body", with([](IpcRequest &r) { r.content_type = "text/plain"; }),
       "rejected IPC request is not application/json"},
      {"json with charset", with([](IpcRequest &r) { r.content_type = "Application/JSON; charset=UTF-8"; }),
       "resolved \"https://panel.kovrem.test/\""},
      {"body not json", with([](IpcRequest &r) { r.body = "{"; }), "rejected IPC request body is not JSON"},
      {"empty body", with([](IpcRequest &r) { r.body = ""; }), "rejected IPC request body is not JSON"},
      {"forged key, bad body", with([](IpcRequest &r) {
         r.invoke_key = "x";
         r.body = "{";
       }),
       "no answer"},
      {"empty key", with([](IpcRequest &r) { r.invoke_key = ""; }), "no answer"},
      {"other host", with([](IpcRequest &r) { r.uri = "ipc://evil/panel_adresi"; }), bad_address},
      {"query", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel_adresi?x=1"; }), bad_address},
      {"fragment", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel_adresi#x"; }), bad_address},
      {"bad escape", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel%G1"; }), bad_address},
      {"cut escape", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel_adresi%2"; }), bad_address},
      {"escaped name", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel%5Fadresi"; }),
       "resolved \"https://panel.kovrem.test/\""},
      {"escaped component name", with([](IpcRequest &r) { r.uri = "ipc://localhost/plugin%3Atray%7Cnew"; }),
       "rejected plugin tray not found"},
      {"name with NUL", with([](IpcRequest &r) { r.uri = "ipc://localhost/panel_adresi%00"; }),
       "rejected Command panel_adresi" + std::string(1, '\0') + " not found"},
  };
  for (const Case &c : cases) {
    const Outcome out = run(gate, c.request);
    EXPECT_EQ(out.answer, c.answer) << c.what;
    // Resolved and "not found" answers may come after a handler was asked, so only the other
    // outcomes must leave ran empty.
    if (!out.answer.starts_with("resolved") && !out.answer.ends_with("not found")) {
      EXPECT_TRUE(out.ran.empty()) << c.what;
    }
  }
}

// The scheme handler asks the headers first and reads the body only when they leave it open.
// Headers and bodies over their caps are refused whatever the key.
TEST(CommandGate, HeadersAreJudgedBeforeTheBodyAndHeadersAndBodiesAreCapped) {
  const CommandGate gate(settings(), app_authority());
  const IpcRequest good{
      "POST", "ipc://localhost/panel_adresi", kStartPage, kKey, "application/json", "", "main", "main"};
  // Besides the header cap, the cases pin the body cap at 1048576 bytes: a declared 1048577 is
  // refused and a declared 1048576 is open.
  const std::string too_large = "rejected IPC request body is larger than 1 MiB";
  const std::string headers_too_large = "rejected IPC request headers are larger than 64 KiB";
  // The six bytes of {"x":" and the two of "} plus kMaxIpcBodySize - 8 letters make exactly the
  // cap; over_cap adds one space.
  const std::string at_cap = "{\"x\":\"" + std::string(kMaxIpcBodySize - 8, 'a') + "\"}";
  ASSERT_EQ(at_cap.size(), kMaxIpcBodySize);
  const std::string over_cap = at_cap + " ";

  struct Case {
    const char *what;
    std::optional<std::string> key;
    std::optional<std::string> length;
    std::string body;
    const char *headers; // what the headers alone give
    std::string answer;  // the whole decision with the body
    // 300 is well under kMaxIpcHeadersSize, so the header cap plays no part unless a case sets
    // this.
    std::size_t headers_size = 300;
  };
  // Size limits come before the key check, so an oversized declared length or oversized headers
  // are refused for a wrong or missing key too. A wrong key under the caps is dropped, and a
  // missing key is refused. A declared length that is not a number ("12abc") leaves the headers
  // open and the body decides.
  const std::vector<Case> cases = {
      {"key, small body", kKey, std::nullopt, "{}", "open", "resolved \"https://panel.kovrem.test/\""},
      {"key, body at the cap", kKey, std::nullopt, at_cap, "open", "resolved \"https://panel.kovrem.test/\""},
      {"key, body over the cap", kKey, std::nullopt, over_cap, "open", too_large},
      {"key, declared over the cap", kKey, "1048577", "{}", "refused", too_large},
      {"key, declared at the cap", kKey, "1048576", "{}", "open", "resolved \"https://panel.kovrem.test/\""},
      {"key, declared 300 MB", kKey, "314572800", "{}", "refused", too_large},
      {"key, declared length not a number", kKey, "12abc", "{}", "open",
       "resolved \"https://panel.kovrem.test/\""},
      {"other key", "x", std::nullopt, "{}", "dropped", "no answer"},
      {"other key, declared over the cap", "x", "314572800", "{}", "refused", too_large},
      {"no key, declared over the cap", std::nullopt, "314572800", "{}", "refused", too_large},
      {"no key", std::nullopt, std::nullopt, over_cap, "refused",
       "rejected IPC request has no Shell-Invoke-Key header"},
      {"key, headers at the cap", kKey, std::nullopt, "{}", "open", "resolved \"https://panel.kovrem.test/\"",
       kMaxIpcHeadersSize},
      {"key, headers over the cap", kKey, std::nullopt, "{}", "refused", headers_too_large,
       kMaxIpcHeadersSize + 1},
      {"other key, headers over the cap", "x", std::nullopt, "{}", "refused", headers_too_large, 8 << 20},
      {"no key, headers over the cap", std::nullopt, std::nullopt, "{}", "refused", headers_too_large,
       8 << 20},
  };
  for (const Case &c : cases) {
    IpcRequest request = good;
    request.invoke_key = c.key;
    request.content_length = c.length;
    request.headers_size = c.headers_size;
    // nullopt means the headers leave the decision open and the body must be read; otherwise this
    // is already the final decision.
    const std::optional<GateDecision> early = gate.judge_headers(request);
    const char *headers = !early                                          ? "open"
                          : std::holds_alternative<gate::Dropped>(*early) ? "dropped"
                          : std::holds_alternative<gate::Refused>(*early) ? "refused"
                                                                          : "other";
    EXPECT_STREQ(headers, c.headers) << c.what;
    request.body = c.body;
    // The full decision must agree with the early one; a body over the cap with no declared length
    // is caught only here.
    EXPECT_EQ(run(gate, request).answer, c.answer) << c.what;
  }
  // A preflight needs no body either.
  IpcRequest preflight = good;
  preflight.method = "OPTIONS";
  // A preflight gets its decision from the headers alone.
  const std::optional<GateDecision> early = gate.judge_headers(preflight);
  ASSERT_TRUE(early);
  EXPECT_TRUE(std::holds_alternative<gate::Preflight>(*early));
}

TEST(CommandGate, OwnCommandsNeedTheTableWhenTheApplicationDefinesPermissionsForThem) {
  acl::Table table;
  acl::Grant grant;
  grant.windows.push_back(*acl::Glob::parse("main"));
  table.allowed["panel_adresi"] = {grant};
  // With own_command_permissions set, own commands also need an allowed entry. panel_adresi has
  // one for window main, panel_ulasilabilir has none, and window "second" fails the window
  // pattern.
  table.own_command_permissions = true;
  const CommandGate gate(settings(), std::make_shared<acl::Authority>(acl::Definitions{}, std::move(table)));
  IpcRequest request{
      "POST", "ipc://localhost/panel_adresi", kStartPage, kKey, "application/json", "{}", "main", "main"};
  EXPECT_EQ(run(gate, request).answer, "resolved \"https://panel.kovrem.test/\"");
  request.uri = "ipc://localhost/panel_ulasilabilir";
  EXPECT_EQ(run(gate, request).answer, "rejected Command panel_ulasilabilir not allowed by ACL");
  request.uri = "ipc://localhost/panel_adresi";
  request.window_label = request.webview_label = "second";
  EXPECT_EQ(run(gate, request).answer, "rejected Command panel_adresi not allowed by ACL");
}
