// libFuzzer target: the release-document reader and the check loop that feeds it.
//
// The first byte chooses where the rest of the input goes: the whole response body, or one member
// of an otherwise valid document (version, pub_date, url, a platforms object). Every path must end
// in a value or an error text, never a crash; what is read must print back to itself.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "shell/components/updater/json_text.h"
#include "shell/core/rfc3339.h"
#include "shell/semver.h"
#include "shell/updater/release_document.h"
#include "shell/updater/updater.h"
#include "shell/web_url.h"

namespace {

using namespace shell;
using namespace shell::updater;
using shell::parse_web_url;

void require(bool condition) {
  if (!condition)
    std::abort();
}

std::string json_string(const std::string &raw) {
  // The raw bytes as a JSON string member when they are valid UTF-8; otherwise as they are.
  try {
    return nlohmann::json(raw).dump();
  } catch (const std::exception &) {
    return "\"" + raw + "\"";
  }
}

// A client that answers every request with the fuzzed status and body.
class FuzzFetcher : public HttpFetcher {
public:
  FuzzFetcher(long status, const std::string &body) : status_(status), body_(body) {}
  shell::Result<HttpResponse> get(const std::string &, const Headers &, std::uint64_t) override {
    HttpResponse r;
    r.status = status_;
    r.body.assign(body_.begin(), body_.end());
    return r;
  }

private:
  long status_;
  const std::string &body_;
};

void read_document(const std::string &body) {
  auto doc = json_text::parse_document(body);
  if (!doc)
    return;
  auto release = read_release_document(*doc);
  if (!release) {
    require(!release.error().text.empty());
    return;
  }
  // What was read prints back to itself.
  const std::string printed = release->version.to_string();
  auto again = shell::SemVer::parse(printed);
  require(again.has_value() && *again == release->version && again->to_string() == printed);
  if (release->pub_date) {
    auto t = shell::parse_rfc3339(release->pub_date->to_string());
    require(t.has_value() && t->unix_seconds() == release->pub_date->unix_seconds() &&
            t->nanosecond == release->pub_date->nanosecond);
  }
  require(release->platforms.has_value() != release->any_platform.has_value());
  for (const auto &keys :
       {current_platform().keys, std::vector<std::string>{"darwin-x86_64-app", "darwin-x86_64"}}) {
    auto chosen = choose_archive(*release, keys);
    if (chosen) {
      auto url = parse_web_url(chosen->entry.url);
      require(url.has_value() && url->serialize() == chosen->entry.url);
    }
  }
}

void check_with(long status, const std::string &body) {
  UpdaterOptions options;
  options.executable_path = [] {
    return shell::Result<std::filesystem::path>("/opt/X.app/Contents/MacOS/x");
  };
  options.fetcher_factory = [status,
                             &body](const RequestSettings &) -> shell::Result<std::unique_ptr<HttpFetcher>> {
    return std::unique_ptr<HttpFetcher>(new FuzzFetcher(status, body));
  };
  Updater updater(Settings{{"https://h/latest.json", "https://h2/latest.json"}, "k", {}, false, false, false},
                  shell::SemVer(0, 1, 1), std::move(options));
  auto r = updater.check();
  if (!r)
    require(!r.error().text.empty());
  else if (r->has_value())
    require(shell::SemVer::parse((*r)->version).has_value());
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size) {
  if (size == 0)
    return 0;
  const std::uint8_t mode = data[0];
  const std::string rest(reinterpret_cast<const char *>(data + 1), size - 1);
  const std::string entry = R"({"url":"https://h/a.tar.gz","signature":"s"})";
  switch (mode % 6) {
  case 0:
    read_document(rest);
    check_with(200, rest);
    break;
  case 1:
    read_document(R"({"version":)" + json_string(rest) + R"(,"url":"https://h/a","signature":"s"})");
    if (auto v = shell::SemVer::parse(rest))
      require(shell::SemVer::parse(v->to_string())->to_string() == v->to_string());
    break;
  case 2:
    read_document(R"({"version":"0.2.0","pub_date":)" + json_string(rest) +
                  R"(,"url":"https://h/a","signature":"s"})");
    break;
  case 3: {
    read_document(R"({"version":"0.2.0","url":)" + json_string(rest) + R"(,"signature":"s"})");
    // The URL serializer's output parses back to itself.
    if (auto url = parse_web_url(rest)) {
      auto again = parse_web_url(url->serialize());
      require(again.has_value() && again->serialize() == url->serialize());
    }
    break;
  }
  case 4:
    read_document(R"({"version":"0.2.0","platforms":{"linux-x86_64-app":)" + rest + "," +
                  R"("linux-x86_64":)" + entry + "}}");
    break;
  default:
    check_with(static_cast<long>(mode) + 100, rest);
    break;
  }
  return 0;
}
