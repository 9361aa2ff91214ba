#pragma once
// The updater's HTTP client (libcurl) and the archive download.
//
// Requests are GET without a body. TLS certificates and host names are verified against the
// system's trust store (no CA of our own); redirects are followed, at most 10, and a request that
// starts on https follows only https redirects; no overall time-out unless the request settings give
// one, but a transfer that moves no byte for the stall limit ends, and TCP keep-alive is on; each
// request has a cap on its body; proxies as libcurl reads them from the environment. Only http and
// https addresses are fetched.
//
// Error texts name what failed and, when the failure concerns a request, the address:
// "builder error for url (…)", "error sending request for url (…)", "error following redirect for
// url (…)", "request or response body error", "error decoding response body", and for a body past
// its cap "response body is larger than 1 MiB for url (…)". The error's debug text adds libcurl's
// own description.

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "shell/result.h"

namespace shell::updater {

using Headers = std::vector<std::pair<std::string, std::string>>;

// Caps on the body of the two requests.
inline constexpr std::uint64_t kMaxReleaseDocumentBytes = std::uint64_t{1} << 20; // 1 MiB
inline constexpr std::uint64_t kMaxArchiveBytes = std::uint64_t{512} << 20;       // 512 MiB
// A transfer that moves no byte for this long ends with an error.
inline constexpr std::chrono::seconds kStallLimit{120};

// The request settings of a check, reused by the download (none are set in the configuration).
struct RequestSettings {
  Headers headers;
  std::optional<std::chrono::milliseconds> timeout;
  std::optional<std::string> proxy;
  bool accept_invalid_certs = false;
  bool accept_invalid_hostnames = false;
  std::chrono::seconds stall_limit = kStallLimit;
};

// The component's product token, sent as the User-Agent.
inline constexpr const char *kUserAgent = "shell-updater/1.0.0";
inline constexpr long kMaxRedirects = 10;

struct HttpResponse {
  long status = 0;                 // of the final response (after redirects)
  std::vector<std::uint8_t> body;  // what arrived of the body
  std::optional<Error> body_error; // set when the body could not be read to its end
};

// One GET. A failure before a final response arrived (name resolution, connection, TLS, redirect
// limit) is an error, and so is a body longer than `max_body_bytes` (what arrived of it is freed); a
// failure while reading the body is the response's body_error.
class HttpFetcher {
public:
  virtual ~HttpFetcher() = default;
  virtual Result<HttpResponse> get(const std::string &url, const Headers &headers,
                                   std::uint64_t max_body_bytes) = 0;
};

// Builds a client for one check (or one download); an error ends the check ("builder error").
using FetcherFactory = std::function<Result<std::unique_ptr<HttpFetcher>>(const RequestSettings &)>;

// The libcurl client.
class CurlClient final : public HttpFetcher {
public:
  static Result<std::unique_ptr<CurlClient>> build(const RequestSettings &settings,
                                                   std::string user_agent = kUserAgent);
  ~CurlClient() override;
  Result<HttpResponse> get(const std::string &url, const Headers &headers,
                           std::uint64_t max_body_bytes) override;

private:
  CurlClient(RequestSettings settings, std::string user_agent, void *handle);
  RequestSettings settings_;
  std::string user_agent_;
  void *handle_; // CURL*, reused across requests of one client (connection reuse)
};

FetcherFactory curl_fetcher_factory();

// "404 Not Found"; a code without a standard reason phrase: "599 <unknown status code>".
std::string status_text(long code);

// Whether the list holds a header of this name (compared without regard to ASCII case).
bool has_header(const Headers &headers, std::string_view name);

// The archive download (first step of *download and install*): GET with the given headers plus
// Accept "application/octet-stream" unless they hold an Accept header, its body capped at
// kMaxArchiveBytes. A failed request gives the
// client's error; a status outside 200-299 gives the display text
// "`Download request failed with status: 404 Not Found`" (enclosed in backquotes); a body that
// fails part-way gives the client's error. The body is held in memory whole; nothing is written to
// disk.
Result<std::vector<std::uint8_t>> download(HttpFetcher &client, const std::string &url,
                                           const Headers &headers);
// The same with a libcurl client built from `settings` (whose headers are not added: pass them).
Result<std::vector<std::uint8_t>> download(const std::string &url, const Headers &headers,
                                           const RequestSettings &settings = {});

} // namespace shell::updater
