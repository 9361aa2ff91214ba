/*
 * Fetches HTTP and HTTPS resources through libcurl for the updater. A CurlClient owns one easy
 * handle, which it resets and reconfigures on each get. The header and body callbacks fill a
 * Transfer on the stack, which get turns into an HttpResponse or an Error naming the address. When
 * the final response's headers arrived but the transfer then failed, get returns the response with
 * body_error set, so callers can tell a server answer from a failed request. curl_fetcher_factory
 * adapts CurlClient to a FetcherFactory, and download adds an Accept default, the archive size cap
 * and status checks.
 */
#include "shell/updater/http_client.h"

#include <cctype>
#include <mutex>

#include <curl/curl.h>

#include "shell/web_url.h"

namespace shell::updater {
namespace {

// libcurl's global setup must run before handles are made; call_once runs it once per process,
// even when clients are built from several threads.
void global_init() {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
}

// Codes not listed give nullptr, which status_text shows as "<unknown status code>".
const char *reason_phrase(long code) {
  switch (code) {
  case 100:
    return "Continue";
  case 101:
    return "Switching Protocols";
  case 102:
    return "Processing";
  case 200:
    return "OK";
  case 201:
    return "Created";
  case 202:
    return "Accepted";
  case 203:
    return "Non Authoritative Information";
  case 204:
    return "No Content";
  case 205:
    return "Reset Content";
  case 206:
    return "Partial Content";
  case 207:
    return "Multi-Status";
  case 208:
    return "Already Reported";
  case 226:
    return "IM Used";
  case 300:
    return "Multiple Choices";
  case 301:
    return "Moved Permanently";
  case 302:
    return "Found";
  case 303:
    return "See Other";
  case 304:
    return "Not Modified";
  case 305:
    return "Use Proxy";
  case 307:
    return "Temporary Redirect";
  case 308:
    return "Permanent Redirect";
  case 400:
    return "Bad Request";
  case 401:
    return "Unauthorized";
  case 402:
    return "Payment Required";
  case 403:
    return "Forbidden";
  case 404:
    return "Not Found";
  case 405:
    return "Method Not Allowed";
  case 406:
    return "Not Acceptable";
  case 407:
    return "Proxy Authentication Required";
  case 408:
    return "Request Timeout";
  case 409:
    return "Conflict";
  case 410:
    return "Gone";
  case 411:
    return "Length Required";
  case 412:
    return "Precondition Failed";
  case 413:
    return "Payload Too Large";
  case 414:
    return "URI Too Long";
  case 415:
    return "Unsupported Media Type";
  case 416:
    return "Range Not Satisfiable";
  case 417:
    return "Expectation Failed";
  case 418:
    return "I'm a teapot";
  case 421:
    return "Misdirected Request";
  case 422:
    return "Unprocessable Entity";
  case 423:
    return "Locked";
  case 424:
    return "Failed Dependency";
  case 426:
    return "Upgrade Required";
  case 428:
    return "Precondition Required";
  case 429:
    return "Too Many Requests";
  case 431:
    return "Request Header Fields Too Large";
  case 451:
    return "Unavailable For Legal Reasons";
  case 500:
    return "Internal Server Error";
  case 501:
    return "Not Implemented";
  case 502:
    return "Bad Gateway";
  case 503:
    return "Service Unavailable";
  case 504:
    return "Gateway Timeout";
  case 505:
    return "HTTP Version Not Supported";
  case 506:
    return "Variant Also Negotiates";
  case 507:
    return "Insufficient Storage";
  case 508:
    return "Loop Detected";
  case 510:
    return "Not Extended";
  case 511:
    return "Network Authentication Required";
  default:
    return nullptr;
  }
}

// debug is set only when there is detail: client_error("builder error", "x") gives the debug text
// "builder error: x".
Error client_error(std::string text, std::string detail) {
  Error e = make_error(std::move(text));
  if (!detail.empty())
    e.debug = e.text + ": " + detail;
  return e;
}

// What the transfer callbacks learn about the responses.
struct Transfer {
  // Used by reserve_announced to ask libcurl for the announced Content-Length.
  CURL *handle = nullptr;
  std::vector<std::uint8_t> body;
  // Upper bound for body.size(); on_body never lets the body grow past it.
  std::uint64_t max_body = 0;
  bool too_large = false; // the body went past max_body and was dropped
  long status = 0;        // of the latest response whose status line arrived
  // Set by the blank line ending a header block and cleared by each new status line, so it
  // describes the latest response only.
  bool headers_complete = false;
  // Tells a redirect that libcurl would follow from a 3xx answer that is final.
  bool has_location = false;
  bool reserved = false; // the body's room was taken from Content-Length
};

// Room for the whole body when the response announces its length within the cap, so that a large
// download is held once instead of being copied as the buffer doubles.
void reserve_announced(Transfer &t) {
  // The flag is set before the query, so Content-Length is asked for once, on the first body
  // chunk, even if the query fails.
  if (t.reserved)
    return;
  t.reserved = true;
  curl_off_t length = -1;
  // An unknown length (-1), zero or a length above the cap reserves nothing; the body then grows
  // chunk by chunk.
  if (curl_easy_getinfo(t.handle, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length) != CURLE_OK || length <= 0 ||
      static_cast<std::uint64_t>(length) > t.max_body)
    return;
  t.body.reserve(static_cast<std::size_t>(length));
}

// "1 MiB", "512 MiB"; other sizes in bytes.
std::string size_text(std::uint64_t bytes) {
  // 1048576 gives "1 MiB", 1500000 gives "1500000 bytes".
  constexpr std::uint64_t mib = std::uint64_t{1} << 20;
  if (bytes >= mib && bytes % mib == 0)
    return std::to_string(bytes / mib) + " MiB";
  return std::to_string(bytes) + " bytes";
}

// Failures that come before any response of the server: never a body error, even when a proxy has
// answered its CONNECT request.
bool before_any_response(CURLcode rc) {
  // get uses this to avoid treating a connection, TLS or proxy failure as a failed body, even when
  // header state was recorded.
  switch (rc) {
  case CURLE_COULDNT_RESOLVE_PROXY:
  case CURLE_COULDNT_RESOLVE_HOST:
  case CURLE_COULDNT_CONNECT:
  case CURLE_SSL_CONNECT_ERROR:
  case CURLE_PEER_FAILED_VERIFICATION:
  case CURLE_SSL_CERTPROBLEM:
  case CURLE_SSL_CIPHER:
  case CURLE_SSL_CACERT_BADFILE:
  case CURLE_SSL_ISSUER_ERROR:
  case CURLE_SSL_PINNEDPUBKEYNOTMATCH:
  case CURLE_SSL_INVALIDCERTSTATUS:
  case CURLE_PROXY:
    return true;
  default:
    return false;
  }
}

// libcurl passes one header line per call; with redirects and 1xx answers several header blocks
// arrive in one transfer.
std::size_t on_header(char *data, std::size_t size, std::size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const std::size_t n = size * count;
  std::string_view line(data, n);
  // A status line starts a new response, so the previous response's state is cleared.
  if (line.substr(0, 5) == "HTTP/") {
    t->status = 0;
    t->headers_complete = false;
    t->has_location = false;
    const auto sp = line.find(' ');
    if (sp != std::string_view::npos) {
      long code = 0;
      // Digits after the first space: "HTTP/1.1 302 Found" gives 302, "HTTP/2 200" gives 200.
      for (std::size_t i = sp + 1; i < line.size() && std::isdigit(static_cast<unsigned char>(line[i])); ++i)
        code = code * 10 + (line[i] - '0');
      t->status = code;
    }
  } else if (line == "\r\n" || line == "\n") {
    t->headers_complete = true;
  } else if (line.size() > 9) {
    std::string name;
    for (char c : line.substr(0, 9))
      name += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    if (name == "location:")
      t->has_location = true;
  }
  // Returning any count other than n would make libcurl abort the transfer.
  return n;
}

std::size_t on_body(char *data, std::size_t size, std::size_t count, void *user) {
  auto *t = static_cast<Transfer *>(user);
  const std::size_t n = size * count;
  // Written as a subtraction so the sum cannot overflow; body.size() never exceeds max_body, so no
  // underflow. Cap 100, 90 held, chunk 20: 20 > 10, so the body is too large.
  if (n > t->max_body - t->body.size()) {
    t->too_large = true;
    // Swapping with an empty vector frees the memory, which clear would keep.
    std::vector<std::uint8_t>().swap(t->body);
    return 0; // ends the transfer with a write error
  }
  // Both reserve and insert can throw bad_alloc, and an exception must not cross libcurl's C code.
  try {
    reserve_announced(*t);
    t->body.insert(t->body.end(), reinterpret_cast<std::uint8_t *>(data),
                   reinterpret_cast<std::uint8_t *>(data) + n);
  } catch (const std::bad_alloc &) {
    return 0; // ends the transfer with a write error
  }
  return n;
}

} // namespace

// "404 Not Found"; an unlisted code such as 299 gives "299 <unknown status code>".
std::string status_text(long code) {
  const char *reason = reason_phrase(code);
  return std::to_string(code) + " " + (reason ? reason : "<unknown status code>");
}

// ASCII case-insensitive name match; names of different length are skipped before comparing
// characters.
bool has_header(const Headers &headers, std::string_view name) {
  for (const auto &[key, value] : headers) {
    if (key.size() != name.size())
      continue;
    bool same = true;
    for (std::size_t i = 0; i < key.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(key[i])) ==
             std::tolower(static_cast<unsigned char>(name[i]));
    if (same)
      return true;
  }
  return false;
}

CurlClient::CurlClient(RequestSettings settings, std::string user_agent, void *handle)
    : settings_(std::move(settings)), user_agent_(std::move(user_agent)), handle_(handle) {}

// The client owns the handle it was given and releases it exactly once.
CurlClient::~CurlClient() {
  if (handle_)
    curl_easy_cleanup(static_cast<CURL *>(handle_));
}

// Fails only when libcurl cannot make a handle.
Result<std::unique_ptr<CurlClient>> CurlClient::build(const RequestSettings &settings,
                                                      std::string user_agent) {
  global_init();
  CURL *handle = curl_easy_init();
  if (!handle)
    return client_error("builder error", "curl_easy_init failed");
  return std::unique_ptr<CurlClient>(new CurlClient(settings, std::move(user_agent), handle));
}

Result<HttpResponse> CurlClient::get(const std::string &url, const Headers &headers,
                                     std::uint64_t max_body_bytes) {
  // Only http and https addresses are fetched.
  auto parsed = parse_web_url(url);
  // The detail is the parser's error text or, for a parsed address of another scheme, the scheme
  // message.
  if (!parsed || (parsed->scheme != "http" && parsed->scheme != "https"))
    return client_error("builder error for url (" + url + ")",
                        parsed ? "URL scheme is not allowed" : parsed.error().text);

  CURL *h = static_cast<CURL *>(handle_);
  // The reset drops options from the previous get, including pointers to that call's Transfer,
  // error buffer and header list.
  curl_easy_reset(h);
  Transfer transfer;
  transfer.handle = h;
  transfer.max_body = max_body_bytes;
  char errbuf[CURL_ERROR_SIZE] = {};
  curl_slist *list = nullptr;
  for (const auto &[name, value] : headers) {
    // libcurl sends "Name;" as a header with an empty value; "Name:" with nothing after it would
    // remove the header.
    const std::string line = value.empty() ? name + ";" : name + ": " + value;
    curl_slist *next = curl_slist_append(list, line.c_str());
    if (!next) {
      curl_slist_free_all(list);
      return client_error("builder error for url (" + url + ")", "out of memory");
    }
    list = next;
  }

  curl_easy_setopt(h, CURLOPT_URL, url.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPGET, 1L);
  curl_easy_setopt(h, CURLOPT_PROTOCOLS_STR, "http,https");
  // No downgrade: a request that starts on https stays on https.
  curl_easy_setopt(h, CURLOPT_REDIR_PROTOCOLS_STR, parsed->scheme == "https" ? "https" : "http,https");
  curl_easy_setopt(h, CURLOPT_FOLLOWLOCATION, 1L);
  // Too many hops end the transfer with CURLE_TOO_MANY_REDIRECTS, reported below as a redirect
  // error.
  curl_easy_setopt(h, CURLOPT_MAXREDIRS, kMaxRedirects);
  curl_easy_setopt(h, CURLOPT_USERAGENT, user_agent_.c_str());
  curl_easy_setopt(h, CURLOPT_HTTPHEADER, list);
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYPEER, settings_.accept_invalid_certs ? 0L : 1L);
  // A value of 2 makes libcurl check that the certificate names the host.
  curl_easy_setopt(h, CURLOPT_SSL_VERIFYHOST, settings_.accept_invalid_hostnames ? 0L : 2L);
  if (settings_.timeout)
    curl_easy_setopt(h, CURLOPT_TIMEOUT_MS, static_cast<long>(settings_.timeout->count()));
  if (settings_.proxy)
    curl_easy_setopt(h, CURLOPT_PROXY, settings_.proxy->c_str());
  // A proxy's answer to CONNECT is not the server's response.
  curl_easy_setopt(h, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
  // libcurl refuses a response whose announced size is above the cap; on_body enforces the cap
  // when no size is announced.
  curl_easy_setopt(h, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(max_body_bytes));
  // No overall time-out, but a stalled transfer ends: less than one byte a second for the limit.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_LIMIT, 1L);
  // LOW_SPEED_TIME counts seconds, so stall_limit is read as a whole number of seconds.
  curl_easy_setopt(h, CURLOPT_LOW_SPEED_TIME, static_cast<long>(settings_.stall_limit.count()));
  curl_easy_setopt(h, CURLOPT_TCP_KEEPALIVE, 1L);
  // Keeps libcurl from using signals, which is needed when transfers run on threads other than the
  // main one.
  curl_easy_setopt(h, CURLOPT_NOSIGNAL, 1L);
  // errbuf lives on this stack frame, which outlives curl_easy_perform; the next reset clears the
  // pointer.
  curl_easy_setopt(h, CURLOPT_ERRORBUFFER, errbuf);
  curl_easy_setopt(h, CURLOPT_HEADERFUNCTION, &on_header);
  curl_easy_setopt(h, CURLOPT_HEADERDATA, &transfer);
  curl_easy_setopt(h, CURLOPT_WRITEFUNCTION, &on_body);
  curl_easy_setopt(h, CURLOPT_WRITEDATA, &transfer);

  const CURLcode rc = curl_easy_perform(h);
  curl_slist_free_all(list);
  // libcurl's own message is preferred; the generic text for rc is used when the buffer stayed
  // empty.
  const std::string detail = errbuf[0] ? std::string(errbuf) : std::string(curl_easy_strerror(rc));

  long redirects = 0;
  curl_easy_getinfo(h, CURLINFO_REDIRECT_COUNT, &redirects);
  std::string where = url;
  // The effective address is reported only after a redirect, so errors name the address that
  // actually failed.
  if (redirects > 0) {
    char *effective = nullptr;
    if (curl_easy_getinfo(h, CURLINFO_EFFECTIVE_URL, &effective) == CURLE_OK && effective)
      where = effective;
  }

  // Both the libcurl size refusal and the callback's refusal give the same message.
  if (rc == CURLE_FILESIZE_EXCEEDED || transfer.too_large) {
    return client_error(
        "response body is larger than " + size_text(max_body_bytes) + " for url (" + where + ")", detail);
  }
  if (rc == CURLE_OK) {
    HttpResponse response;
    // On success libcurl's response code is used, which is the code of the last response received.
    curl_easy_getinfo(h, CURLINFO_RESPONSE_CODE, &response.status);
    response.body = std::move(transfer.body);
    return response;
  }

  // Example: a 200 whose connection drops mid-body counts as final and returns the partial body
  // with body_error. A 302 carrying Location does not, and neither does a 1xx answer.
  const bool final_response = !before_any_response(rc) && transfer.headers_complete &&
                              transfer.status >= 200 &&
                              !(transfer.status >= 300 && transfer.status < 400 && transfer.has_location);
  // Running out of redirects is always an error, even though the last 3xx headers were complete.
  if (final_response && rc != CURLE_TOO_MANY_REDIRECTS) {
    HttpResponse response;
    response.status = transfer.status;
    response.body = std::move(transfer.body);
    response.body_error = client_error("request or response body error", detail);
    return response;
  }
  switch (rc) {
  case CURLE_TOO_MANY_REDIRECTS:
    return client_error("error following redirect for url (" + where + ")", detail);
  case CURLE_UNSUPPORTED_PROTOCOL:
  case CURLE_URL_MALFORMAT:
    // A failure after a redirect, such as an https request redirected to http, is reported as a
    // redirect error rather than a bad address.
    if (redirects > 0 || transfer.has_location)
      return client_error("error following redirect for url (" + where + ")", detail);
    return client_error("builder error for url (" + where + ")", detail);
  default:
    return client_error("error sending request for url (" + where + ")", detail);
  }
}

// Each call of the returned function builds a new client with its own handle.
FetcherFactory curl_fetcher_factory() {
  return [](const RequestSettings &settings) -> Result<std::unique_ptr<HttpFetcher>> {
    auto client = CurlClient::build(settings);
    if (!client)
      return client.error();
    return std::unique_ptr<HttpFetcher>(std::move(*client));
  };
}

// Unlike check, a body error here is returned as an error, so a partly downloaded archive is never
// returned as a body.
Result<std::vector<std::uint8_t>> download(HttpFetcher &client, const std::string &url,
                                           const Headers &headers) {
  Headers request_headers = headers;
  if (!has_header(request_headers, "Accept"))
    request_headers.emplace_back("Accept", "application/octet-stream");
  auto response = client.get(url, request_headers, kMaxArchiveBytes);
  if (!response)
    return response.error();
  // For 403 the text reads "`Download request failed with status: 403 Forbidden`", backticks
  // included.
  if (response->status < 200 || response->status > 299)
    return make_error("`Download request failed with status: " + status_text(response->status) + "`");
  if (response->body_error)
    return *response->body_error;
  return std::move(response->body);
}

// Builds a one-off client that is released when the download returns.
Result<std::vector<std::uint8_t>> download(const std::string &url, const Headers &headers,
                                           const RequestSettings &settings) {
  auto client = CurlClient::build(settings);
  if (!client)
    return client.error();
  return download(**client, url, headers);
}

} // namespace shell::updater
