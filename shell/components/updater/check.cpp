/*
 * Finds out whether a newer release is offered for the running program. check locates the running
 * executable (by default through running_executable_path) and derives the bundle folder from it.
 * It then tries each configured endpoint in order, filling placeholders and fetching through a
 * client made by fetcher_factory_, until one answers with a readable release document. A 204
 * answer, a body error or unparseable JSON ends the check at once. A newer version yields an
 * UpdateOffer with the chosen platform archive, the raw document, the request settings and the
 * bundle path; an equal or older one yields an empty optional.
 */
#include "shell/updater/updater.h"

#include <cerrno>
#include <climits>
#include <cstring>
#include <string_view>

#include <unistd.h>
#if defined(__APPLE__)
#include <mach-o/dyld.h>
#endif

#include "shell/components/updater/io_error.h"
#include "shell/components/updater/json_text.h"
#include "shell/log.h"
#include "shell/updater/placeholders.h"
#include "shell/updater/release_document.h"
#include "shell/web_url.h"

namespace shell::updater {
namespace {

// Looks the logger up by kLogTarget on every call instead of caching it.
std::shared_ptr<spdlog::logger> logger() {
  return shell::log::target(kLogTarget);
}

// Lexical parent of a path, as a list of components sees it: none for "" and "/", "" for "a".
std::optional<std::string> parent_of(std::string p) {
  // Trailing separators and "." components do not count.
  for (;;) {
    // Example "/a/b//" becomes "/a/b"; a lone "/" is kept because the size stays above one.
    while (p.size() > 1 && p.back() == '/')
      p.pop_back();
    // Cutting a trailing "/." can expose more trailing slashes, so the loop repeats: "a//."
    // becomes "a/" and then "a".
    if (p.size() >= 2 && p.compare(p.size() - 2, 2, "/.") == 0) {
      p.resize(p.size() - 2);
      // "/." becomes empty after the cut; restoring "/" makes it count as the root, which has no
      // parent.
      if (p.empty())
        p = "/";
      continue;
    }
    break;
  }
  // The root and "" have no parent, while "." has the empty parent, like any single relative
  // component.
  if (p.empty() || p == "/" || p == ".")
    return p == "." ? std::optional<std::string>("") : std::nullopt;
  const auto slash = p.rfind('/');
  if (slash == std::string::npos)
    return std::string();
  // Separators before the last component are trimmed too, so "x//y" gives "x" and "//y" gives "/".
  std::string parent = p.substr(0, slash);
  while (parent.size() > 1 && parent.back() == '/')
    parent.pop_back();
  if (parent.empty())
    parent = "/";
  return parent;
}

} // namespace

Result<std::filesystem::path> running_executable_path() {
#if defined(__APPLE__)
  uint32_t size = 0;
  // Called with a zero size, it only writes the length it needs into size.
  _NSGetExecutablePath(nullptr, &size);
  std::string buffer(size, '\0');
  if (_NSGetExecutablePath(buffer.data(), &size) != 0)
    return io_error(ENOENT);
  // The buffer can be longer than the path, so it is cut at the first NUL.
  buffer.resize(std::strlen(buffer.c_str()));
  char resolved[PATH_MAX];
  // Symbolic links and relative parts are resolved, so the bundle is derived from the real
  // location.
  if (!realpath(buffer.c_str(), resolved))
    return io_error(errno);
  return std::filesystem::path(resolved);
#else
  std::string buffer(256, '\0');
  for (;;) {
    // readlink adds no NUL and truncates silently, so a result that fills the whole buffer may be
    // cut off.
    const ssize_t n = readlink("/proc/self/exe", buffer.data(), buffer.size());
    if (n < 0)
      return io_error(errno);
    if (static_cast<std::size_t>(n) < buffer.size()) {
      buffer.resize(static_cast<std::size_t>(n));
      return std::filesystem::path(buffer);
    }
    // Example: a 300-byte path fills 256 bytes, so the buffer grows to 512 and the link is read
    // again.
    buffer.resize(buffer.size() * 2);
  }
#endif
}

// "/Applications/X.app/Contents/MacOS/x" gives "/Applications/X.app"; "/opt/x/bin/x" gives
// "/opt/x/bin". Any folder containing "Contents/MacOS" has two more levels stripped.
Result<std::filesystem::path> bundle_path_from_executable(const std::filesystem::path &executable) {
  const Error failed = make_error("Failed to determine updater package extract path.");
  auto folder = parent_of(executable.string());
  if (!folder)
    return failed;
  if (folder->find("Contents/MacOS") != std::string::npos) {
    auto contents = parent_of(*folder);
    if (!contents)
      return failed;
    auto bundle = parent_of(*contents);
    if (!bundle)
      return failed;
    return std::filesystem::path(*bundle);
  }
  return std::filesystem::path(*folder);
}

// Each option left empty falls back to its default: the current platform, the running executable
// and the curl fetcher.
Updater::Updater(Settings settings, SemVer current_version, UpdaterOptions options)
    : settings_(std::move(settings)), current_version_(std::move(current_version)),
      platform_(options.platform ? std::move(*options.platform) : current_platform()),
      executable_path_(options.executable_path ? std::move(options.executable_path)
                                               : &running_executable_path),
      fetcher_factory_(options.fetcher_factory ? std::move(options.fetcher_factory)
                                               : curl_fetcher_factory()) {}

Result<Updater> Updater::from_settings(const nlohmann::json &entry, SemVer current_version,
                                       UpdaterOptions options) {
  // A settings error is returned with its text passed through registration_error_text.
  auto settings = read_settings(entry);
  if (!settings)
    return make_error(registration_error_text(settings.error().text));
  return Updater(std::move(*settings), std::move(current_version), std::move(options));
}

Result<std::optional<UpdateOffer>> Updater::check() const {
  // A2: set-up for this check.
  if (settings_.endpoints.empty())
    return make_error("Updater does not have any endpoints set.");
  // Both paths are resolved before any request, so a failure here stops the check without network
  // traffic.
  auto executable = executable_path_();
  if (!executable)
    return executable.error();
  auto bundle_path = bundle_path_from_executable(*executable);
  if (!bundle_path)
    return bundle_path.error();

  // The same request settings are stored in the offer, so a later download keeps the certificate
  // and hostname choices.
  RequestSettings request;
  request.accept_invalid_certs = settings_.dangerous_accept_invalid_certs;
  request.accept_invalid_hostnames = settings_.dangerous_accept_invalid_hostnames;

  const std::string current_text = current_version_.to_string();
  const std::string encoded_version = encode_version(current_text);
  Headers headers = request.headers;
  // has_header ignores case, so a caller's "accept" header is kept.
  if (!has_header(headers, "Accept"))
    headers.emplace_back("Accept", "application/json");

  // B1: the endpoints in order.
  std::optional<Error> last_error;
  std::optional<ReleaseDocument> release;
  nlohmann::json release_json;
  for (const auto &endpoint : settings_.endpoints) {
    const std::string address = replace_placeholders(endpoint, encoded_version, platform_);
    auto url = parse_web_url(address);
    // A malformed address ends the whole check instead of moving on to the next endpoint.
    if (!url)
      return url.error();
    const std::string url_text = url->serialize();

    auto client = fetcher_factory_(request);
    if (!client)
      return client.error();

    // The release document is capped at kMaxReleaseDocumentBytes.
    auto response = (*client)->get(url_text, headers, kMaxReleaseDocumentBytes);
    if (!response) {
      logger()->error("update endpoint request failed: {}", response.error().debug_text());
      // A transport failure is remembered and the next endpoint is tried.
      last_error = response.error();
      continue;
    }
    const long status = response->status;
    // A non-2xx status is only logged and does not replace last_error. If endpoint one fails to
    // connect and endpoint two answers 500, endpoint one's error is returned.
    if (status < 200 || status > 299) {
      logger()->error("update endpoint {} did not answer with a success status code: {}", url_text,
                      status_text(status));
      continue;
    }
    // 204 means no update, and later endpoints are not consulted.
    if (status == 204)
      return std::optional<UpdateOffer>();

    Error decoding = make_error("error decoding response body");
    // The headers arrived but the body failed, so the check ends with the transport detail in
    // debug.
    if (response->body_error) {
      decoding.debug = decoding.text + ": " + response->body_error->debug_text();
      return decoding;
    }
    const std::string_view body(reinterpret_cast<const char *>(response->body.data()), response->body.size());
    auto document = json_text::parse_document(body);
    if (!document)
      return decoding;

    auto read = read_release_document(*document);
    if (!read) {
      logger()->error("update endpoint {} answered an invalid release document: {}", url_text,
                      read.error().text);
      last_error = read.error();
      continue;
    }
    // Clearing the error keeps an earlier endpoint's failure from hiding the release found here.
    last_error.reset();
    release = std::move(*read);
    release_json = std::move(*document);
    break;
  }

  // B2.
  if (last_error)
    return *last_error;
  // Reached with no recorded error, for instance when every endpoint answered with a non-2xx
  // status.
  if (!release)
    return make_error("Could not fetch a valid release JSON from the remote");

  // B3-B5.
  const bool newer = is_newer(release->version, current_version_);
  // The archive is chosen before the version test, so a document lacking an entry for this
  // platform is an error whatever its version.
  auto archive = choose_archive(*release, platform_.keys);
  if (!archive)
    return archive.error();
  if (!newer)
    return std::optional<UpdateOffer>();

  UpdateOffer offer;
  offer.version = release->version.to_string();
  offer.current_version = current_text;
  offer.pub_date = release->pub_date;
  offer.notes = release->notes;
  offer.download_url = archive->entry.url;
  offer.signature = archive->entry.signature;
  offer.platform_key = archive->key;
  // The whole parsed document travels with the offer, including fields read_release_document did
  // not use.
  offer.raw_json = std::move(release_json);
  offer.request = std::move(request);
  offer.bundle_path = std::move(*bundle_path);
  return std::optional<UpdateOffer>(std::move(offer));
}

} // namespace shell::updater
