/*
 * Serves the web context's two custom schemes. The asset scheme answers a path from the app's
 * local assets, or fails it as not found. The IPC scheme has a CommandGate judge each page request
 * on its headers and, when needed, on a capped body. The request is then held unanswered, answered
 * as a preflight, or dispatched to the app's command function or to a component. Both handlers
 * share one SchemeData, whose weak core lets a request that arrives after the core is gone go
 * unserved without keeping the core alive.
 */
#include "schemes.h"

#include <cstring>

#include <libsoup/soup.h>

#include "app_core.h"
#include "shell/assets.h"
#include "shell/bridge_script.h"
#include "shell/command_gate.h"
#include "unanswered_requests.h"
#include "web_window.h"

namespace shell::gtk {

namespace {

// One instance serves both handlers of a web context, so the gate and the unanswered list are
// shared by every view on that context.
struct SchemeData {
  std::weak_ptr<detail::AppCore> core;
  std::shared_ptr<CommandGate> gate;
  gtk::UnansweredRequests unanswered{kMaxUnansweredIpcRequests};
};

// The size of the request line and the header fields as they would be sent.
std::size_t headers_size(const char *method, const char *uri, SoupMessageHeaders *headers) {
  // A null method or URI counts as empty, and each field adds its name, its value and 4 bytes for
  // the separator and line end. Example: GET, /x and one field Origin: a give 3 + 2 + 2 + 6 + 1 +
  // 4 = 18.
  std::size_t total = std::strlen(method ? method : "") + std::strlen(uri ? uri : "") + 2;
  if (headers)
    soup_message_headers_foreach(
        headers,
        [](const char *name, const char *value, gpointer data) {
          *static_cast<std::size_t *>(data) += std::strlen(name) + std::strlen(value) + 4;
        },
        &total);
  return total;
}

// Reads the body until its end or until it is larger than the cap; keeps the bytes only when
// asked. Nothing when the body is over the cap.
std::optional<std::string> read_capped_body(WebKitURISchemeRequest *request, bool keep) {
  std::string out;
  GInputStream *stream = webkit_uri_scheme_request_get_http_body(request);
  if (!stream)
    return out;
  char buffer[4096];
  std::size_t total = 0;
  gssize n;
  // The loop ends at end of stream, on a read error (n below 0, keeping what was read), or once
  // total is past the cap. The chunk that pushes total past the cap is counted but not kept, so at
  // most one buffer is read beyond it.
  while (total <= kMaxIpcBodySize &&
         (n = g_input_stream_read(stream, buffer, sizeof buffer, nullptr, nullptr)) > 0) {
    total += static_cast<std::size_t>(n);
    if (keep && total <= kMaxIpcBodySize)
      out.append(buffer, static_cast<std::size_t>(n));
  }
  g_object_unref(stream);
  if (total > kMaxIpcBodySize)
    return std::nullopt;
  return out;
}

void finish(WebKitURISchemeRequest *request, int status, std::string_view body, const char *content_type,
            const std::string &allow_origin) {
  // g_bytes_new copies the body, so the caller's view may end once this returns; the local
  // references are released after the request is finished.
  GBytes *bytes = g_bytes_new(body.data(), body.size());
  GInputStream *stream = g_memory_input_stream_new_from_bytes(bytes);
  WebKitURISchemeResponse *response =
      webkit_uri_scheme_response_new(stream, static_cast<gint64>(body.size()));
  webkit_uri_scheme_response_set_status(response, static_cast<guint>(status), nullptr);
  webkit_uri_scheme_response_set_content_type(response, content_type);
  SoupMessageHeaders *headers = soup_message_headers_new(SOUP_MESSAGE_HEADERS_RESPONSE);
  // Asset answers pass an empty origin and get no CORS fields; an IPC request without Origin gets
  // none either, since its missing origin becomes an empty string.
  if (!allow_origin.empty()) {
    soup_message_headers_append(headers, "Access-Control-Allow-Origin", allow_origin.c_str());
    soup_message_headers_append(headers, "Access-Control-Allow-Headers", "Content-Type, Shell-Invoke-Key");
    soup_message_headers_append(headers, "Access-Control-Allow-Methods", "POST, OPTIONS");
    soup_message_headers_append(headers, "Vary", "Origin");
  }
  webkit_uri_scheme_response_set_http_headers(response, headers);
  webkit_uri_scheme_request_finish_with_response(request, response);
  g_object_unref(response);
  g_object_unref(stream);
  g_bytes_unref(bytes);
}

void on_asset_request(WebKitURISchemeRequest *request, gpointer data) {
  auto *scheme = static_cast<SchemeData *>(data);
  auto core = scheme->core.lock();
  const char *path = webkit_uri_scheme_request_get_path(request);
  std::optional<LocalResponse> found;
  // With the core gone or no assets set, found stays empty and the request fails as not found,
  // like a path that has no asset.
  if (core && core->context.assets)
    found = serve_local_request(*core->context.assets, path ? path : "");
  if (!found) {
    GError *error = g_error_new(G_IO_ERROR, G_IO_ERROR_NOT_FOUND, "not found");
    webkit_uri_scheme_request_finish_error(request, error);
    g_error_free(error);
    return;
  }
  const std::string_view body(reinterpret_cast<const char *>(found->body.data()), found->body.size());
  finish(request, 200, body, std::string(found->mime_type).c_str(), "");
}

// Returns nullopt both when no header set exists and when the field is missing, so an empty value
// stays distinct from an absent one.
std::optional<std::string> header(SoupMessageHeaders *headers, const char *name) {
  if (!headers)
    return std::nullopt;
  const char *v = soup_message_headers_get_one(headers, name);
  if (!v)
    return std::nullopt;
  return std::string(v);
}

void on_ipc_request(WebKitURISchemeRequest *request, gpointer data) {
  auto *scheme = static_cast<SchemeData *>(data);
  auto core = scheme->core.lock();
  // A request that comes after the core is gone is neither answered nor held.
  if (!core)
    return;
  SoupMessageHeaders *headers = webkit_uri_scheme_request_get_http_headers(request);
  const std::optional<std::string> origin = header(headers, "Origin");
  const std::optional<std::string> key = header(headers, std::string(kInvokeKeyHeader).c_str());
  const std::optional<std::string> content_type = header(headers, "Content-Type");
  const std::optional<std::string> content_length = header(headers, "Content-Length");
  const char *method = webkit_uri_scheme_request_get_http_method(request);
  const char *uri = webkit_uri_scheme_request_get_uri(request);
  WebWindow *window = window_of_view(webkit_uri_scheme_request_get_web_view(request));
  // Empty when the view belongs to no WebWindow. The same label stands for both the window and the
  // web view, since a WebWindow has a single view.
  const std::string label = window ? window->label() : std::string();

  IpcRequest ipc;
  ipc.method = method ? method : "";
  ipc.uri = uri ? uri : "";
  ipc.origin = origin;
  ipc.invoke_key = key;
  ipc.content_type = content_type;
  ipc.content_length = content_length;
  ipc.window_label = label;
  ipc.webview_label = label;
  ipc.headers_size = headers_size(method, uri, headers);

  // The headers first: the body is read only for a request with the key. A request with another
  // key is measured without keeping a byte; it stays unanswered unless its body is over the cap,
  // in which case the answer lets WebKit free it. WebKit keeps an unanswered request until its
  // page is left, so only a fixed number of them stay open.
  std::optional<GateDecision> early = scheme->gate->judge_headers(ipc);
  std::string body;
  GateDecision decision = gate::Dropped{};
  if (early && !std::holds_alternative<gate::Dropped>(*early)) {
    decision = std::move(*early);
  } else if (std::optional<std::string> read = read_capped_body(request, !early); !read) {
    decision = gate::Refused{std::string(kIpcBodyTooLarge)};
  } else if (!early) {
    body = std::move(*read);
    ipc.body = body;
    decision = scheme->gate->decide(ipc);
  } // else another key: no answer at all
  if (std::holds_alternative<gate::Dropped>(decision)) {
    scheme->unanswered.add(request);
    return;
  }
  const std::string allow_origin = origin.value_or("");
  if (std::holds_alternative<gate::Preflight>(decision)) {
    // A preflight gets 204 with an empty body and the CORS fields for its origin.
    finish(request, 204, "", "text/plain", allow_origin);
    return;
  }

  // This reference keeps the request alive until the reply. The reply drops it after finishing on
  // the main thread, or at once if the core is gone by then; ok gives 200 with JSON, otherwise 400
  // with plain text.
  g_object_ref(request);
  std::weak_ptr<detail::AppCore> weak = core;
  Responder reply([weak, request, allow_origin](bool ok, std::string payload) {
    auto done = [request, allow_origin, ok, payload = std::move(payload)] {
      finish(request, ok ? 200 : 400, payload, ok ? "application/json" : "text/plain", allow_origin);
      g_object_unref(request);
    };
    if (auto c = weak.lock())
      c->handle().run_on_main(std::move(done));
    else
      g_object_unref(request);
  });

  App app = core->handle();
  // The app's command function counts as not handled when none is set; for a group with no
  // component, the second handler returns nullopt rather than false.
  dispatch(
      decision, reply,
      [&](const CommandCall &call, const Responder &r) {
        return core->commands && core->commands(app, call, r);
      },
      [&](std::string_view group, const CommandCall &call, const Responder &r) -> std::optional<bool> {
        Component *component = core->find_component(group);
        if (!component)
          return std::nullopt;
        return component->command(app, call, r);
      });
}

} // namespace

Result<void> install_schemes(const std::shared_ptr<detail::AppCore> &core) {
  core->web_context = webkit_web_context_new();
  if (!core->web_context)
    return make_error("failed to create the web context");
  GateSettings settings;
  settings.asset_scheme = core->settings.asset_scheme;
  settings.invoke_key = core->invoke_key;
  settings.ipc_base = core->settings.ipc_scheme + "://localhost/";
  auto *data = new SchemeData{core, std::make_shared<CommandGate>(settings, core->context.authority)};

  WebKitSecurityManager *security = webkit_web_context_get_security_manager(core->web_context);
  // Each scheme is registered as secure and CORS-enabled, so cross-origin requests to it go
  // through CORS and are answered with the fields that finish adds.
  for (const std::string &name : {core->settings.asset_scheme, core->settings.ipc_scheme}) {
    webkit_security_manager_register_uri_scheme_as_secure(security, name.c_str());
    webkit_security_manager_register_uri_scheme_as_cors_enabled(security, name.c_str());
  }
  // Local pages load only through the shell's own navigations or from each other: a remote page may
  // not frame them, open them or navigate to them.
  webkit_security_manager_register_uri_scheme_as_local(security, core->settings.asset_scheme.c_str());
  webkit_web_context_register_uri_scheme(core->web_context, core->settings.asset_scheme.c_str(),
                                         on_asset_request, data, nullptr);
  webkit_web_context_register_uri_scheme(core->web_context, core->settings.ipc_scheme.c_str(), on_ipc_request,
                                         data, nullptr);
  // A download goes to the window whose view started it; one from a view with no WebWindow is not
  // reported.
  g_signal_connect(core->web_context, "download-started",
                   G_CALLBACK(+[](WebKitWebContext *, WebKitDownload *download, gpointer) {
                     if (WebWindow *w = window_of_view(webkit_download_get_web_view(download)))
                       w->download_started(download);
                   }),
                   nullptr);
  return {};
}

// Takes the key and the IPC base from the same core fields as the gate in install_schemes.
std::string page_bridge_script(const detail::AppCore &core, bool zoom_keys) {
  BridgeScriptOptions options;
  options.invoke_key = core.invoke_key;
  options.ipc_base = core.settings.ipc_scheme + "://localhost/";
  options.zoom_keys = zoom_keys;
  return bridge_script(options);
}

} // namespace shell::gtk
