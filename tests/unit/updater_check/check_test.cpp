// *Check for an update* with a fake HTTP client: set-up (A2), the endpoint loop and its outcome
// table (B1-B2), the version order and the archive choice (B3-B5), and the download's status rule.
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <deque>
#include <map>
#include <mutex>

#include <spdlog/sinks/base_sink.h>

#include "shell/components/updater/io_error.h"
#include "shell/log.h"
#include "shell/updater/updater.h"

namespace {

using namespace shell::updater;
using nlohmann::json;
using shell::SemVer;

// --- a scripted HTTP client -------------------------------------------------------------------

struct Scripted {
  // When set, FakeFetcher returns this text as a failed request, and the other three fields are
  // not used.
  std::optional<std::string> request_error; // the request fails with this text
  long status = 200;
  std::string body;
  // When set, the response still carries its status and body, plus this text as a separate body
  // error; the tests use it for a body that broke off while being read.
  std::optional<std::string> body_error;
};

// Builds a script entry whose request fails outright with the given text, so there is no status at
// all.
Scripted request_fails(std::string text) {
  Scripted s;
  s.request_error = std::move(text);
  return s;
}
// Builds a script entry that answers with a status and body, optionally with a body error; for
// example, answer(200, "ARC", text) gives a partial body plus a read failure.
Scripted answer(long status, std::string body, std::optional<std::string> body_error = std::nullopt) {
  Scripted s;
  s.status = status;
  s.body = std::move(body);
  s.body_error = std::move(body_error);
  return s;
}

// Shared by the fake factory and every fake client it builds: answers per URL go in, and the
// requests, caps and client settings seen come out in call order for the assertions.
struct Script {
  // Lookup is by exact URL text, so a template endpoint must be keyed by its fully substituted and
  // encoded form.
  std::map<std::string, Scripted> by_url;
  std::vector<std::pair<std::string, Headers>> requests;
  std::vector<std::uint64_t> body_caps; // the cap of each request
  std::vector<RequestSettings> builds;
  // When set, every client build fails with this text.
  std::optional<std::string> build_error;
};

// A client that answers from the Script instead of the network and records each call there.
class FakeFetcher : public HttpFetcher {
public:
  explicit FakeFetcher(Script &script) : script_(script) {}
  shell::Result<HttpResponse> get(const std::string &url, const Headers &headers,
                                  std::uint64_t max_body_bytes) override {
    // Recorded before the lookup, so even a URL with no scripted answer counts in requests and
    // body_caps.
    script_.requests.emplace_back(url, headers);
    script_.body_caps.push_back(max_body_bytes);
    // An unscripted URL fails like an unreachable host, with the same text form the real client
    // gives.
    auto it = script_.by_url.find(url);
    if (it == script_.by_url.end())
      return shell::make_error("error sending request for url (" + url + ")");
    const Scripted &s = it->second;
    if (s.request_error)
      return shell::make_error(*s.request_error);
    HttpResponse r;
    r.status = s.status;
    r.body.assign(s.body.begin(), s.body.end());
    if (s.body_error)
      r.body_error = shell::make_error(*s.body_error);
    return r;
  }

private:
  // Held by reference, so the Script must outlive every client; the fixtures keep it as a member
  // for that reason.
  Script &script_;
};

// Each call records the settings before honouring build_error, so a failed build still shows up in
// builds; each successful call makes a new FakeFetcher over the same Script.
FetcherFactory fake_factory(Script &script) {
  return [&script](const RequestSettings &settings) -> shell::Result<std::unique_ptr<HttpFetcher>> {
    script.builds.push_back(settings);
    if (script.build_error)
      return shell::make_error(*script.build_error);
    return std::unique_ptr<HttpFetcher>(new FakeFetcher(script));
  };
}

// --- log records of the component ---------------------------------------------------------------

class CaptureSink : public spdlog::sinks::base_sink<std::mutex> {
public:
  // Holds the level and message text of every record in arrival order; tests count err entries and
  // read the last message.
  std::vector<std::pair<spdlog::level::level_enum, std::string>> records;

protected:
  // Copies the raw payload without the formatter, so records hold only the message text.
  void sink_it_(const spdlog::details::log_msg &msg) override {
    records.emplace_back(msg.level, std::string(msg.payload.data(), msg.payload.size()));
  }
  void flush_() override {}
};

class UpdaterCheck : public testing::Test {
protected:
  // Adds a fresh capture sink to the updater's log target for each test, so counts start from
  // zero.
  void SetUp() override {
    sink_ = std::make_shared<CaptureSink>();
    shell::log::target(kLogTarget)->sinks().push_back(sink_);
  }
  // Removes this test's sink again; otherwise the shared logger would keep it, and later tests'
  // records would go into it too.
  void TearDown() override {
    auto &sinks = shell::log::target(kLogTarget)->sinks();
    sinks.erase(std::remove(sinks.begin(), sinks.end(), sink_), sinks.end());
  }

  // Builds an Updater from a settings object with the given endpoints and running version, filling
  // in only the options the caller left empty, so a test can replace one and keep the other
  // defaults.
  Updater make(std::vector<std::string> endpoints, const char *running = "0.1.1",
               UpdaterOptions options = {}) {
    json entry = {{"endpoints", endpoints}, {"pubkey", "k"}};
    if (!options.executable_path)
      options.executable_path = [] {
        // A path inside a bundle's Contents/MacOS folder; TheOffer expects the bundle path two
        // levels above its parent directory.
        return shell::Result<std::filesystem::path>("/opt/Kovrem.app/Contents/MacOS/kovrem");
      };
    if (!options.fetcher_factory)
      options.fetcher_factory = fake_factory(script_);
    if (!options.platform)
      options.platform = Platform{"linux", "x86_64", "app", {"linux-x86_64-app", "linux-x86_64"}};
    auto u = Updater::from_settings(entry, *SemVer::parse(running), std::move(options));
    EXPECT_TRUE(u.has_value()) << u.error().text;
    return std::move(*u);
  }

  // Counts records at err level only; in the loop tests each logged endpoint failure adds one.
  std::size_t error_records() const {
    std::size_t n = 0;
    for (const auto &r : sink_->records)
      n += r.first == spdlog::level::err;
    return n;
  }

  Script script_;
  std::shared_ptr<CaptureSink> sink_;
};

// Builds a release document with the given version and a single platforms entry under key, whose
// url and signature are fixed.
std::string doc(const char *version, const char *key = "linux-x86_64-app") {
  return std::string(R"({"version":")") + version +
         R"(","notes":"Notes","pub_date":"2024-05-01T12:30:00Z","platforms":{")" + key +
         R"(":{"url":"https://h/kovrem.tar.gz","signature":"SIG"}}})";
}

// Two endpoints, so the loop tests can show when the second one is or is not requested.
const char *A = "https://a.test/latest.json";
const char *B = "https://b.test/latest.json";

// --- set-up (A2) --------------------------------------------------------------------------------

TEST_F(UpdaterCheck, NoEndpoints) {
  // An empty endpoint list is refused by check(), not by from_settings, and no request is made.
  auto u = make({});
  auto r = u.check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Updater does not have any endpoints set.");
  EXPECT_TRUE(script_.requests.empty());
}

TEST_F(UpdaterCheck, ExecutablePathUnknown) {
  UpdaterOptions options;
  // Makes the executable lookup fail with EACCES; check() passes the OS text through unchanged and
  // stops before any request.
  options.executable_path = []() -> shell::Result<std::filesystem::path> { return io_error(EACCES); };
  auto u = make({A}, "0.1.1", std::move(options));
  auto r = u.check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Permission denied (os error 13)");
  EXPECT_TRUE(script_.requests.empty());
}

TEST_F(UpdaterCheck, BundlePathNotDerivable) {
  UpdaterOptions options;
  // The root directory has no parent, so no bundle path can be derived from it.
  options.executable_path = [] { return shell::Result<std::filesystem::path>("/"); };
  auto u = make({A}, "0.1.1", std::move(options));
  auto r = u.check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Failed to determine updater package extract path.");
}

// Runs against the real process: the path must be absolute and end with this test binary's name.
TEST(UpdaterSetUp, RunningExecutablePathIsThisProgram) {
  auto p = running_executable_path();
  ASSERT_TRUE(p.has_value()) << p.error().text;
  EXPECT_TRUE(p->is_absolute());
  EXPECT_EQ(p->filename(), "unit_updater_check");
}

// One case of the bundle path rule; a null bundle means derivation must fail with the fixed
// message.
struct BundleRow {
  const char *executable;
  const char *bundle; // nullptr: fails
};
class BundlePath : public testing::TestWithParam<BundleRow> {};
TEST_P(BundlePath, FromTheExecutable) {
  auto b = bundle_path_from_executable(GetParam().executable);
  if (!GetParam().bundle) {
    ASSERT_FALSE(b.has_value()) << GetParam().executable;
    EXPECT_EQ(b.error().text, "Failed to determine updater package extract path.");
  } else {
    ASSERT_TRUE(b.has_value()) << GetParam().executable;
    EXPECT_EQ(b->string(), GetParam().bundle) << GetParam().executable;
  }
}
// The rows fit this rule: take the parent directory, and if its text contains Contents/MacOS, go
// up two more levels. For example, /opt/x/Contents/MacOSX/kovrem has the parent
// /opt/x/Contents/MacOSX, which matches, giving /opt/x, while /opt/contents/macos/kovrem does not
// match because case counts, and gives its parent. Relative paths can give an empty result, while
// /, // and the empty path fail.
INSTANTIATE_TEST_SUITE_P(
    Paths, BundlePath,
    testing::Values(BundleRow{"/Applications/Kovrem.app/Contents/MacOS/kovrem", "/Applications/Kovrem.app"},
                    BundleRow{"/home/u/Kovrem.app/Contents/MacOS/kovrem", "/home/u/Kovrem.app"},
                    BundleRow{"/opt/x/Contents/MacOSX/kovrem", "/opt/x"},
                    BundleRow{"/opt/Contents/MacOS/sub/kovrem", "/opt/Contents"},
                    BundleRow{"/Contents/MacOS/kovrem", "/"}, BundleRow{"Contents/MacOS/kovrem", ""},
                    BundleRow{"/usr/bin/kovrem", "/usr/bin"}, BundleRow{"/usr/bin//kovrem/", "/usr/bin"},
                    BundleRow{"/opt/contents/macos/kovrem", "/opt/contents/macos"}, BundleRow{"/kovrem", "/"},
                    BundleRow{"kovrem", ""}, BundleRow{"/", nullptr}, BundleRow{"", nullptr},
                    BundleRow{"//", nullptr}));

// --- the loop's outcome table (B1-B2) -------------------------------------------------------------

TEST_F(UpdaterCheck, RequestHeadersAndAddress) {
  // The template fills target, arch, current_version and bundle_type from the Platform and running
  // version, replacing every occurrence, and the + of 0.1.1+7 is sent as %2B; the 204 answer
  // spares the test a document.
  script_.by_url["https://a.test/linux/x86_64/0.1.1%2B7?arch=x86_64&b=app"] = answer(204, "");
  auto u = make({"https://a.test/{{target}}/{{arch}}/{{current_version}}?arch={{arch}}&b={{bundle_type}}"},
                "0.1.1+7");
  auto r = u.check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_EQ(script_.requests.size(), 1u);
  EXPECT_EQ(script_.requests[0].first, "https://a.test/linux/x86_64/0.1.1%2B7?arch=x86_64&b=app");
  // The release request carries only an Accept header for JSON.
  EXPECT_EQ(script_.requests[0].second, (Headers{{"Accept", "application/json"}}));
  // Release documents are capped at 1 MiB, 1048576 bytes, per request.
  EXPECT_EQ(script_.body_caps, (std::vector<std::uint64_t>{1024 * 1024}));
}

// A failed request is logged and remembered, and the loop moves on; B's valid document then wins,
// and the remembered error is dropped.
TEST_F(UpdaterCheck, RequestFailureRememberedThenNextEndpointSucceeds) {
  script_.by_url[A] = request_fails("error sending request for url (https://a.test/latest.json)");
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "0.2.0");
  EXPECT_EQ(script_.requests.size(), 2u);
  EXPECT_EQ(error_records(), 1u);
}

// With no later success, the remembered request error comes back with the client's text unchanged
// and no prefix.
TEST_F(UpdaterCheck, RequestFailureOnlyGivesTheClientsText) {
  script_.by_url[A] = request_fails("error sending request for url (https://a.test/latest.json)");
  auto r = make({A}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://a.test/latest.json)");
}

// A non-success status is logged with its code and reason text but is not remembered as an error,
// so the check ends with the generic message.
TEST_F(UpdaterCheck, NotFoundIsLoggedAndGivesNoValidRelease) {
  script_.by_url[A] = answer(404, "not found");
  auto r = make({A}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Could not fetch a valid release JSON from the remote");
  EXPECT_EQ(error_records(), 1u);
  ASSERT_FALSE(sink_->records.empty());
  EXPECT_NE(sink_->records.back().second.find("404 Not Found"), std::string::npos);
}

// A 500 from the first endpoint does not stop the loop.
TEST_F(UpdaterCheck, ServerErrorThenValidDocument) {
  script_.by_url[A] = answer(500, "");
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_TRUE(r->has_value());
}

TEST_F(UpdaterCheck, StatusOutsideSuccessKeepsAnEarlierError) {
  // B's 404 is logged but does not replace A's remembered request failure, which gives two err
  // records and A's text.
  script_.by_url[A] = request_fails("error sending request for url (https://a.test/latest.json)");
  script_.by_url[B] = answer(404, "");
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://a.test/latest.json)");
  EXPECT_EQ(error_records(), 2u);
}

// Only 2xx counts as success: 304 and 199 both fall to the generic message, even though B's body
// is a valid newer document.
TEST_F(UpdaterCheck, RedirectStatusesAndInformationalAreNotSuccess) {
  script_.by_url[A] = answer(304, "");
  script_.by_url[B] = answer(199, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Could not fetch a valid release JSON from the remote");
}

// A 204 ends the check at once with no update: neither its body nor its body error is looked at,
// and B with a newer version is never requested.
TEST_F(UpdaterCheck, NoContentIsNoUpdateAtOnce) {
  script_.by_url[A] = answer(204, "ignored", "the body is not read");
  script_.by_url[B] = answer(200, doc("9.0.0"));
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(script_.requests.size(), 1u);
}

// A 204 after a failed endpoint still means no update, and the remembered failure is discarded.
TEST_F(UpdaterCheck, NoContentAfterAFailureIsStillNoUpdate) {
  script_.by_url[A] = request_fails("error sending request for url (https://a.test/latest.json)");
  script_.by_url[B] = answer(204, "");
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_FALSE(r->has_value());
}

// A 2xx body that is not JSON ends the whole check with a decoding error instead of trying B.
TEST_F(UpdaterCheck, HtmlBodyEndsTheCheckWithTheDecodingError) {
  script_.by_url[A] = answer(200, "<!doctype html><html><body>panel</body></html>");
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error decoding response body");
  EXPECT_EQ(script_.requests.size(), 1u);
}

// A body error on a 2xx answer gives the same decoding error, not the client's own text, and also
// ends the loop.
TEST_F(UpdaterCheck, UnreadableBodyEndsTheCheckWithTheDecodingError) {
  script_.by_url[A] = answer(200, R"({"version":"0.2.0")", "request or response body error");
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error decoding response body");
  EXPECT_EQ(script_.requests.size(), 1u);
}

// An empty 2xx body goes the same way as an HTML page.
TEST_F(UpdaterCheck, EmptyBodyWithSuccessIsNotJson) {
  script_.by_url[A] = answer(200, "");
  auto r = make({A}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error decoding response body");
}

// JSON that cannot be read as a release is logged and remembered, unlike a body that is not JSON
// at all, so B is tried and its valid document wins.
TEST_F(UpdaterCheck, InvalidDocumentRememberedThenValidDocumentWins) {
  script_.by_url[A] = answer(200, R"({"name":"0.2.0"})");
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_TRUE(r->has_value());
  EXPECT_EQ(error_records(), 1u);
}

// A's document lacks url, so that reader error is remembered, and B's 404 leaves it in place.
TEST_F(UpdaterCheck, FirstInvalidThenNotFoundGivesTheFirstReadersError) {
  script_.by_url[A] = answer(200, R"({"version":"0.2.0"})");
  script_.by_url[B] = answer(404, "");
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "the `url` field was not set on the updater response");
}

// Each later reader or request error overwrites the remembered one: here B's request failure
// replaces A's missing-url error.
TEST_F(UpdaterCheck, LaterErrorsReplaceEarlierOnes) {
  script_.by_url[A] = answer(200, R"({"version":"0.2.0"})");
  script_.by_url[B] = request_fails("error sending request for url (https://b.test/latest.json)");
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://b.test/latest.json)");

  Script other;
  // Resets the script, including the recorded requests and builds, before the second scenario; the
  // sink is not reset.
  script_ = other;
  script_.by_url[A] = request_fails("error sending request for url (https://a.test/latest.json)");
  // A 201 with a document that lacks version: its reader error replaces A's earlier request
  // failure.
  script_.by_url[B] = answer(201, R"({"platforms":{}})");
  auto r2 = make({A, B}).check();
  ASSERT_FALSE(r2.has_value());
  EXPECT_EQ(r2.error().text, "missing field `version`");
}

// 299 is the top of the success range and still yields an offer.
TEST_F(UpdaterCheck, AnySuccessStatusCarriesADocument) {
  script_.by_url[A] = answer(299, doc("0.2.0"));
  auto r = make({A}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_TRUE(r->has_value());
}

// A valid document that is not newer ends the loop with no offer; B's higher version is never
// fetched.
TEST_F(UpdaterCheck, ValidDocumentEndsTheLoop) {
  script_.by_url[A] = answer(200, doc("0.1.1"));
  script_.by_url[B] = answer(200, doc("9.0.0"));
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_FALSE(r->has_value());
  EXPECT_EQ(script_.requests.size(), 1u);
}

// Putting the target "a b" into the host gives an address that does not parse; this ends the whole
// check before any request, so B is not tried either.
TEST_F(UpdaterCheck, AddressThatIsNoLongerAUrlEndsTheCheck) {
  UpdaterOptions options;
  options.platform = Platform{"a b", "x86_64", "app", {"a b-x86_64-app"}};
  script_.by_url[B] = answer(200, doc("0.2.0"));
  auto r = make({"https://{{target}}.example/latest.json", B}, "0.1.1", std::move(options)).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "invalid domain character");
  EXPECT_TRUE(script_.requests.empty());
}

// A client build failure ends the check at the first endpoint: one build and no fallback to B.
TEST_F(UpdaterCheck, ClientThatCannotBeBuiltEndsTheCheck) {
  script_.build_error = "builder error";
  script_.by_url[A] = answer(200, doc("0.2.0"));
  auto r = make({A, B}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "builder error");
  EXPECT_EQ(script_.builds.size(), 1u);
}

// A 500 followed by a 204 makes the loop visit both endpoints, so one client is built per
// endpoint; the settings default to no insecure switches, no extra headers, no timeout and no
// proxy.
TEST_F(UpdaterCheck, OneClientPerEndpointWithTheTlsSwitches) {
  script_.by_url[A] = answer(500, "");
  script_.by_url[B] = answer(204, "");
  auto r = make({A, B}).check();
  ASSERT_TRUE(r.has_value());
  ASSERT_EQ(script_.builds.size(), 2u);
  EXPECT_FALSE(script_.builds[0].accept_invalid_certs);
  EXPECT_FALSE(script_.builds[0].accept_invalid_hostnames);
  EXPECT_TRUE(script_.builds[0].headers.empty());
  EXPECT_FALSE(script_.builds[0].timeout.has_value());
  EXPECT_FALSE(script_.builds[0].proxy.has_value());

  UpdaterOptions options;
  options.executable_path = [] { return shell::Result<std::filesystem::path>("/x/y"); };
  options.fetcher_factory = fake_factory(script_);
  // The two dangerous settings keys switch on the matching RequestSettings flags of the clients
  // built.
  auto insecure = Updater::from_settings({{"endpoints", {A}},
                                          {"pubkey", "k"},
                                          {"dangerousAcceptInvalidCerts", true},
                                          {"dangerousAcceptInvalidHostnames", true}},
                                         SemVer(0, 1, 1), std::move(options));
  ASSERT_TRUE(insecure.has_value());
  (void)insecure->check();
  // The check's result is not needed; only the settings of the last build are read.
  EXPECT_TRUE(script_.builds.back().accept_invalid_certs);
  EXPECT_TRUE(script_.builds.back().accept_invalid_hostnames);
}

// --- newer or not, archive choice, the offer (B3-B5) ----------------------------------------------

struct OrderRow {
  const char *release;
  const char *running;
  bool offered;
};
// Runs each row through the fixture: an offer appears exactly when the release version is newer
// than the running one.
class UpdaterCheckOrder : public UpdaterCheck, public testing::WithParamInterface<OrderRow> {};
TEST_P(UpdaterCheckOrder, OffersOnlyNewerReleases) {
  script_.by_url[A] = answer(200, doc(GetParam().release));
  auto r = make({A}, GetParam().running).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  EXPECT_EQ(r->has_value(), GetParam().offered) << GetParam().release << " vs " << GetParam().running;
}
// Worked rows: 0.1.2-beta.1 beats 0.1.1, but 0.1.1-beta is older than 0.1.1; build metadata
// counts, so 0.1.1+1 is newer than 0.1.1 and 0.1.1+01 is newer than 0.1.1+1; rc.2 is older than
// rc.10, so pre-release numbers compare as numbers; and a leading v on the release is accepted.
INSTANTIATE_TEST_SUITE_P(
    Versions, UpdaterCheckOrder,
    testing::Values(OrderRow{"0.1.1", "0.1.1", false}, OrderRow{"0.1.2", "0.1.1", true},
                    OrderRow{"0.1.2-beta.1", "0.1.1", true}, OrderRow{"0.1.1-beta", "0.1.1", false},
                    OrderRow{"0.1.1+1", "0.1.1", true}, OrderRow{"0.1.0", "0.1.1", false},
                    OrderRow{"v0.2.0", "0.1.1", true}, OrderRow{"0.1.1", "0.1.1+1", false},
                    OrderRow{"0.1.1+01", "0.1.1+1", true}, OrderRow{"0.1.1-rc.2", "0.1.1-rc.10", false}));

// The leading v of the version is dropped in the offer, and since there is no linux-x86_64-app
// entry, the second key, linux-x86_64, supplies url, signature and platform_key.
TEST_F(UpdaterCheck, TheOffer) {
  const std::string body =
      R"({"version":"v0.2.0+7","notes":"Yenilikler","pub_date":"2024-05-01T15:30:00+03:00","platforms":{)"
      R"("darwin-x86_64-app":{"url":"https://h/mac.tar.gz","signature":"MAC"},)"
      R"("linux-x86_64":{"url":"https://h/linux.tar.gz","signature":"LINUX"}}})";
  script_.by_url[A] = answer(200, body);
  auto r = make({A}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(r->has_value());
  const UpdateOffer &offer = **r;
  EXPECT_EQ(offer.version, "0.2.0+7");
  EXPECT_EQ(offer.current_version, "0.1.1");
  ASSERT_TRUE(offer.pub_date.has_value());
  EXPECT_EQ(offer.pub_date->unix_seconds(), 1714566600);
  EXPECT_EQ(offer.notes, "Yenilikler");
  EXPECT_EQ(offer.download_url, "https://h/linux.tar.gz");
  EXPECT_EQ(offer.signature, "LINUX");
  EXPECT_EQ(offer.platform_key, "linux-x86_64");
  // The offer keeps the whole parsed document, including the other platforms.
  EXPECT_EQ(offer.raw_json, json::parse(body));
  // Derived from the executable path that make() supplies.
  EXPECT_EQ(offer.bundle_path, "/opt/Kovrem.app");
  EXPECT_TRUE(offer.request.headers.empty());
}

// With no platforms object, the top-level url and signature are used and the offer reports the
// first platform key; name is accepted in place of version, and pub_date and notes stay empty.
TEST_F(UpdaterCheck, OfferWithoutPlatformsUsesTheTopLevelPair) {
  script_.by_url[A] = answer(200, R"({"name":"0.3.0","url":"https://h/any.tar.gz","signature":"ANY"})");
  auto r = make({A}).check();
  ASSERT_TRUE(r.has_value()) << r.error().text;
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->download_url, "https://h/any.tar.gz");
  EXPECT_EQ((*r)->platform_key, "linux-x86_64-app");
  EXPECT_FALSE((*r)->pub_date.has_value());
  EXPECT_FALSE((*r)->notes.has_value());
}

// The platform lookup error is returned even though 0.1.0 would not be offered.
TEST_F(UpdaterCheck, NoArchiveForThisPlatformFailsEvenWhenNotNewer) {
  script_.by_url[A] = answer(200, doc("0.1.0", "darwin-x86_64-app"));
  auto r = make({A}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text,
            "None of the fallback platforms `[\"linux-x86_64-app\", \"linux-x86_64\"]` were found "
            "in the response `platforms` object");
}

// On a Linux x86_64 build, the detected platform has the same keys the fixture uses, and an
// Updater built without a platform option takes the detected one.
TEST_F(UpdaterCheck, DefaultPlatformIsThisBuilds) {
  const Platform p = current_platform();
#if defined(__linux__) && defined(__x86_64__)
  EXPECT_EQ(p.target, "linux");
  EXPECT_EQ(p.arch, "x86_64");
  EXPECT_EQ(p.bundle_type, "app");
  EXPECT_EQ(p.keys, (std::vector<std::string>{"linux-x86_64-app", "linux-x86_64"}));
#endif
  UpdaterOptions options;
  options.executable_path = [] { return shell::Result<std::filesystem::path>("/x/y"); };
  options.fetcher_factory = fake_factory(script_);
  auto u = Updater::from_settings({{"endpoints", {A}}, {"pubkey", "k"}}, SemVer(0, 1, 1), std::move(options));
  ASSERT_TRUE(u.has_value());
  EXPECT_EQ(u->platform().keys, p.keys);
}

// --- the download's rules with the fake client --------------------------------------

TEST(UpdaterDownload, StatusAndHeaders) {
  // Drives download() with a fake client directly, without an Updater.
  Script script;
  script.by_url["https://h/ok"] = answer(200, "ARCHIVE");
  script.by_url["https://h/missing"] = answer(404, "no");
  script.by_url["https://h/odd"] = answer(599, "");
  script.by_url["https://h/teapot"] = answer(418, "");
  script.by_url["https://h/moved"] = answer(301, "");
  script.by_url["https://h/cut"] = answer(200, "ARC", "request or response body error");
  script.by_url["https://h/down"] = request_fails("error sending request for url (https://h/down)");
  FakeFetcher client(script);

  auto ok = download(client, "https://h/ok", {});
  ASSERT_TRUE(ok.has_value()) << ok.error().text;
  EXPECT_EQ(std::string(ok->begin(), ok->end()), "ARCHIVE");
  // When the caller gives no Accept header, download adds one for binary data.
  EXPECT_EQ(script.requests.back().second, (Headers{{"Accept", "application/octet-stream"}}));
  // Archives are capped at 512 MiB, which is 536870912 bytes.
  EXPECT_EQ(script.body_caps.back(), std::uint64_t{512} * 1024 * 1024);

  // A caller's accept header in any letter case replaces the default, and the caller's headers
  // pass through in order.
  auto own_accept = download(client, "https://h/ok", {{"accept", "*/*"}, {"X-Key", "1"}});
  ASSERT_TRUE(own_accept.has_value());
  EXPECT_EQ(script.requests.back().second, (Headers{{"accept", "*/*"}, {"X-Key", "1"}}));

  // Every non-2xx status, redirects included, gives the status message wrapped in backticks; body
  // and request errors keep the client's text, unlike the check, which turns a body error into a
  // decoding error.
  const std::pair<const char *, const char *> statuses[] = {
      {"https://h/missing", "`Download request failed with status: 404 Not Found`"},
      {"https://h/odd", "`Download request failed with status: 599 <unknown status code>`"},
      {"https://h/teapot", "`Download request failed with status: 418 I'm a teapot`"},
      {"https://h/moved", "`Download request failed with status: 301 Moved Permanently`"},
      {"https://h/cut", "request or response body error"},
      {"https://h/down", "error sending request for url (https://h/down)"}};
  for (const auto &[url, text] : statuses) {
    auto r = download(client, url, {});
    ASSERT_FALSE(r.has_value()) << url;
    EXPECT_EQ(r.error().text, text) << url;
  }
}

TEST(UpdaterDownload, StatusTexts) {
  // Known codes get their reason phrase and unknown ones a fixed placeholder; 425 counts as
  // unknown here.
  EXPECT_EQ(status_text(200), "200 OK");
  EXPECT_EQ(status_text(203), "203 Non Authoritative Information");
  EXPECT_EQ(status_text(404), "404 Not Found");
  EXPECT_EQ(status_text(500), "500 Internal Server Error");
  EXPECT_EQ(status_text(425), "425 <unknown status code>");
  EXPECT_EQ(status_text(999), "999 <unknown status code>");
  // Header names match regardless of case, but only as whole names, so Accept-Encoding is not
  // Accept.
  EXPECT_TRUE(has_header({{"ACCEPT", "x"}}, "Accept"));
  EXPECT_FALSE(has_header({{"Accept-Encoding", "x"}}, "Accept"));
}

// This download() overload builds its own client, and it refuses a non-HTTP address with a builder
// error.
TEST(UpdaterDownload, OnlyHttpAddressesAreFetched) {
  auto r = download("file:///etc/passwd", {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "builder error for url (file:///etc/passwd)");
}

} // namespace
