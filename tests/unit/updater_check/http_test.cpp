// The updater's libcurl client and *check for an update* against real local HTTPS servers.
//
// Runs inside tests/sandbox/run: a private network where panel.kovrem.test is 127.0.0.1 and the
// test CA ($KOVREM_TEST_PKI/ca.crt) is in the system trust. Two servers are started:
// 127.0.0.1:443 with the CA-signed certificate and 127.0.0.1:8443 with a self-signed one; and a
// CONNECT proxy on 127.0.0.1:3128.
#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <string>

#include <netdb.h>
#include <sys/wait.h>
#include <unistd.h>

#include "shell/components/updater/json_text.h"
#include "shell/updater/updater.h"

namespace {

using namespace shell::updater;
using nlohmann::json;

// Every path in these tests is served by the trusted server under this name.
constexpr const char *kHost = "https://panel.kovrem.test";
// The same host on 8443, where the certificate is self-signed and fails verification unless
// invalid certificates are accepted.
constexpr const char *kUntrusted = "https://panel.kovrem.test:8443";

// A test server process, ended by its process id.
class Server {
public:
  // Starts python3 with argv in a child whose stdout goes into a pipe, then blocks until the child
  // prints its first line; only an exact ready line marks the server usable.
  explicit Server(const std::vector<std::string> &argv) {
    int fds[2];
    // If the pipe fails, no child is started: pid_ stays -1 and ready() is false.
    if (pipe(fds) != 0)
      return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      // argv[0] for the interpreter; the script path and its arguments follow.
      std::vector<char *> args{const_cast<char *>("python3")};
      for (const auto &a : argv)
        args.push_back(const_cast<char *>(a.c_str()));
      args.push_back(nullptr);
      execv("/usr/bin/python3", args.data());
      // Reached only when exec fails; the parent then reads end-of-file, and ready_ stays false.
      _exit(127);
    }
    // The parent must close its write end, or a child that died before writing would never produce
    // end-of-file, and fgets would block.
    close(fds[1]);
    FILE *out = fdopen(fds[0], "r");
    char line[64] = {};
    ready_ = out && std::fgets(line, sizeof line, out) && std::string(line) == "ready\n";
    if (out)
      std::fclose(out);
  }
  // Stops and reaps the child so that no server outlives the suite; it does nothing if no child
  // was started.
  ~Server() {
    if (pid_ > 0) {
      kill(pid_, SIGTERM);
      waitpid(pid_, nullptr, 0);
    }
  }
  bool ready() const { return ready_; }

private:
  pid_t pid_ = -1;
  bool ready_ = false;
};

class UpdaterHttp : public testing::Test {
protected:
  // Starts the two HTTPS servers and the proxy once for the whole suite, and only when the PKI
  // variable is set; otherwise the pointers stay null and SetUp skips each test.
  static void SetUpTestSuite() {
    const char *pki = std::getenv("KOVREM_TEST_PKI");
    if (!pki)
      return;
    const std::string dir = pki;
    // The server script gets its port, certificate and key as arguments.
    trusted_ = new Server({UPDATER_TEST_SERVER, "443", dir + "/server.crt", dir + "/server.key"});
    untrusted_ = new Server({UPDATER_TEST_SERVER, "8443", dir + "/untrusted.crt", dir + "/untrusted.key"});
    proxy_ = new Server({UPDATER_CONNECT_PROXY, "3128"});
  }
  static void TearDownTestSuite() {
    delete trusted_;
    delete untrusted_;
    delete proxy_;
    trusted_ = untrusted_ = proxy_ = nullptr;
  }
  void SetUp() override {
    if (!std::getenv("KOVREM_TEST_PKI"))
      GTEST_SKIP() << "needs the sandbox: run through tests/sandbox/run";
    // Fails rather than skips when the sandbox is present but a server did not report ready.
    ASSERT_TRUE(trusted_ && trusted_->ready()) << "the test server on 443 did not start";
    ASSERT_TRUE(untrusted_ && untrusted_->ready()) << "the test server on 8443 did not start";
    ASSERT_TRUE(proxy_ && proxy_->ready()) << "the proxy on 3128 did not start";
  }

  static void expect_untrusted_endpoint_refused();

  // Like the unit fixture's helper but without a fetcher factory, so the real client is used;
  // extra is merged into the settings and can add or override keys such as the insecure switches.
  static Updater updater(std::vector<std::string> endpoints, const char *running = "0.1.1",
                         json extra = json::object()) {
    json entry = {{"endpoints", endpoints}, {"pubkey", "k"}};
    entry.update(extra);
    UpdaterOptions options;
    options.executable_path = [] {
      return shell::Result<std::filesystem::path>("/opt/Kovrem.app/Contents/MacOS/kovrem");
    };
    options.platform = Platform{"linux", "x86_64", "app", {"linux-x86_64-app", "linux-x86_64"}};
    auto u = Updater::from_settings(entry, *shell::SemVer::parse(running), std::move(options));
    EXPECT_TRUE(u.has_value()) << u.error().text;
    return std::move(*u);
  }

  // Reads the trusted server's request log with a default client and returns an empty array if the
  // fetch fails, so callers can look for a path and its headers.
  static json server_requests() {
    auto client = CurlClient::build({});
    EXPECT_TRUE(client.has_value());
    // The log is fetched under the same cap as a release document.
    auto r = (*client)->get(std::string(kHost) + "/__requests", {}, kMaxReleaseDocumentBytes);
    EXPECT_TRUE(r.has_value()) << r.error().text;
    if (!r)
      return json::array();
    const std::string body(r->body.begin(), r->body.end());
    return json::parse(body);
  }

  // Shared by every test in the suite, and owned by the suite's set-up and tear-down.
  static Server *trusted_;
  static Server *untrusted_;
  static Server *proxy_;
};
Server *UpdaterHttp::trusted_ = nullptr;
Server *UpdaterHttp::untrusted_ = nullptr;
Server *UpdaterHttp::proxy_ = nullptr;

std::string url(const char *path) {
  return std::string(kHost) + path;
}

// --- the check -----------------------------------------------------------------------------------

TEST_F(UpdaterHttp, ValidDocumentGivesAnOffer) {
  // The trusted server's valid document is newer than 0.1.1, and its linux-x86_64-app entry points
  // at /archive.bin.
  auto r = updater({url("/valid.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  ASSERT_TRUE(r->has_value());
  EXPECT_EQ((*r)->version, "0.2.0");
  EXPECT_EQ((*r)->current_version, "0.1.1");
  EXPECT_EQ((*r)->download_url, url("/archive.bin"));
  EXPECT_EQ((*r)->signature, "SIG");
  EXPECT_EQ((*r)->platform_key, "linux-x86_64-app");
}

TEST_F(UpdaterHttp, SameVersionGivesNoUpdate) {
  auto r = updater({url("/current.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_FALSE(r->has_value());
}

TEST_F(UpdaterHttp, NoContentGivesNoUpdate) {
  // The 204 ends the check before the valid document is fetched.
  auto r = updater({url("/no-content"), url("/valid.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_FALSE(r->has_value());
}

TEST_F(UpdaterHttp, NotFoundGivesNoValidRelease) {
  auto r = updater({url("/missing")}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Could not fetch a valid release JSON from the remote");
  // A 500 ends the same way as a 404.
  auto r500 = updater({url("/status/500")}).check();
  ASSERT_FALSE(r500.has_value());
  EXPECT_EQ(r500.error().text, "Could not fetch a valid release JSON from the remote");
}

TEST_F(UpdaterHttp, HtmlPageGivesTheDecodingErrorAndTriesNoLaterEndpoint) {
  auto r = updater({url("/html"), url("/valid.json")}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error decoding response body");
}

TEST_F(UpdaterHttp, UnreachableFirstEndpointThenValidSecond) {
  // Port 1 refuses the connection, which is a request failure, so the second endpoint is tried; on
  // its own, that failure is the error returned.
  auto r = updater({"https://panel.kovrem.test:1/latest.json", url("/valid.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_TRUE(r->has_value());

  auto only = updater({"https://panel.kovrem.test:1/latest.json"}).check();
  ASSERT_FALSE(only.has_value());
  EXPECT_EQ(only.error().text, "error sending request for url (https://panel.kovrem.test:1/latest.json)");
}

TEST_F(UpdaterHttp, UnknownHostIsARequestFailure) {
  // A name that does not resolve gives the same request-failure text as a refused connection.
  auto r = updater({"https://unknown.kovrem.test/latest.json"}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://unknown.kovrem.test/latest.json)");
}

TEST_F(UpdaterHttp, FirstInvalidThenNotFoundGivesTheFirstReadersError) {
  auto r = updater({url("/invalid.json"), url("/missing")}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "the `url` field was not set on the updater response");
}

// An endpoint with an untrusted certificate is a failed request, so the next endpoint is tried.
void UpdaterHttp::expect_untrusted_endpoint_refused() {
  // Shared by two tests, so that the same expectations also run behind the proxy, where the TLS
  // failure happens inside a tunnel.
  const std::string address = std::string(kUntrusted) + "/valid.json";
  auto r = updater({address}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (" + address + ")");

  // Here the failure is remembered, and the trusted endpoint then wins.
  auto second = updater({address, url("/valid.json")}).check();
  ASSERT_TRUE(second.has_value()) << second.error().debug_text();
  EXPECT_TRUE(second->has_value());
}

TEST_F(UpdaterHttp, UntrustedCertificateIsNeverAccepted) {
  expect_untrusted_endpoint_refused();
}

TEST_F(UpdaterHttp, HostNamesAreVerified) {
  // other.kovrem.test resolves to the trusted server, whose certificate does not name it.
  addrinfo *found = nullptr;
  // Skips when the sandbox has no hosts entry for the second name.
  if (getaddrinfo("other.kovrem.test", nullptr, nullptr, &found) != 0)
    GTEST_SKIP() << "other.kovrem.test is not in the sandbox's hosts (SANDBOX_EXTRA_HOSTS)";
  freeaddrinfo(found);
  // The certificate does not name this host, so verification fails as a request failure.
  auto r = updater({"https://other.kovrem.test/valid.json"}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://other.kovrem.test/valid.json)");
  // With the hostname switch on, the same request goes through.
  auto accepted =
      updater({"https://other.kovrem.test/valid.json"}, "0.1.1", {{"dangerousAcceptInvalidHostnames", true}})
          .check();
  ASSERT_TRUE(accepted.has_value()) << accepted.error().debug_text();
  EXPECT_TRUE(accepted->has_value());
}

TEST_F(UpdaterHttp, TheInsecureSwitchesAreHonouredWhenSet) {
  const std::string address = std::string(kUntrusted) + "/valid.json";
  // Accepting invalid certificates makes the self-signed server usable.
  auto r = updater({address}, "0.1.1", {{"dangerousAcceptInvalidCerts", true}}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_TRUE(r->has_value());
}

// Ten hops are followed; at eleven the check fails, and the error names /redirect/1 rather than
// the starting address.
TEST_F(UpdaterHttp, TenRedirectsAreFollowedElevenAreNot) {
  auto ten = updater({url("/redirect/10")}).check();
  ASSERT_TRUE(ten.has_value()) << ten.error().debug_text();
  EXPECT_TRUE(ten->has_value());

  auto eleven = updater({url("/redirect/11")}).check();
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().text, "error following redirect for url (" + url("/redirect/1") + ")");
}

TEST_F(UpdaterHttp, RequestLineAndHeaders) {
  // Both occurrences of current_version are replaced and the + is sent as %2B, the same form as
  // with the fake client.
  auto r =
      updater({url("/p/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}&v={{current_version}}")},
              "0.1.1+7")
          .check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_FALSE(r->has_value());
  bool seen = false;
  // The log can hold requests from earlier tests, so entries are matched by exact path.
  for (const auto &request : server_requests()) {
    if (request["path"] != "/p/linux/x86_64/0.1.1%2B7?b=app&v=0.1.1%2B7")
      continue;
    seen = true;
    EXPECT_EQ(request["accept"], "application/json");
    // The real client adds the library's user agent, which the fake client never sees.
    EXPECT_EQ(request["user_agent"], kUserAgent);
  }
  EXPECT_TRUE(seen) << server_requests().dump();
}

// --- the download ------------------------------------------------------------------------------

TEST_F(UpdaterHttp, DownloadHoldsTheWholeBodyInMemory) {
  auto offer = updater({url("/valid.json")}).check();
  ASSERT_TRUE(offer.has_value() && offer->has_value());
  // This download overload takes its URL from the offer; the test archive is 256 KiB.
  auto bytes = download(**offer);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().debug_text();
  ASSERT_EQ(bytes->size(), 256u * 1024u);
  // Byte i holds (i * 7) mod 256; sampling every 4099th byte checks spread-out offsets, for
  // example i = 4099 gives 28693 mod 256 = 21.
  for (std::size_t i = 0; i < bytes->size(); i += 4099)
    EXPECT_EQ((*bytes)[i], static_cast<std::uint8_t>((i * 7) % 256));
  bool seen = false;
  for (const auto &request : server_requests())
    if (request["path"] == "/archive.bin") {
      seen = true;
      EXPECT_EQ(request["accept"], "application/octet-stream");
      EXPECT_EQ(request["user_agent"], kUserAgent);
    }
  EXPECT_TRUE(seen);
}

// This overload has the 512 MiB archive cap, so the 1048577-byte document that a check refuses is
// accepted here; a capacity equal to the size shows one buffer sized from the announced length.
TEST_F(UpdaterHttp, ADownloadWithContentLengthIsHeldInOneBufferOfItsSize) {
  // 1 MiB + 1 byte: a buffer grown by doubling would end at 2 MiB after copying the first.
  auto bytes = download(url("/big.json"), {});
  ASSERT_TRUE(bytes.has_value()) << bytes.error().debug_text();
  EXPECT_EQ(bytes->size(), (1u << 20) + 1);
  EXPECT_EQ(bytes->capacity(), bytes->size());
}

TEST_F(UpdaterHttp, DownloadStatusFailures) {
  auto missing = download(url("/missing"), {});
  ASSERT_FALSE(missing.has_value());
  EXPECT_EQ(missing.error().text, "`Download request failed with status: 404 Not Found`");
  auto odd = download(url("/status/599"), {});
  ASSERT_FALSE(odd.has_value());
  EXPECT_EQ(odd.error().text, "`Download request failed with status: 599 <unknown status code>`");
  auto unavailable = download(url("/status/503"), {});
  ASSERT_FALSE(unavailable.has_value());
  EXPECT_EQ(unavailable.error().text, "`Download request failed with status: 503 Service Unavailable`");
}

TEST_F(UpdaterHttp, DownloadBodyCutShortIsTheClientsError) {
  // The server ends the body early, and the real client's error text matches the fake client's
  // body_error.
  auto r = download(url("/truncated"), {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "request or response body error");
}

TEST_F(UpdaterHttp, DownloadFromAnUntrustedServerFails) {
  const std::string address = std::string(kUntrusted) + "/archive.bin";
  // The untrusted certificate fails a download just as it fails a check.
  auto r = download(address, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (" + address + ")");
}

TEST_F(UpdaterHttp, DownloadFollowsRedirects) {
  auto r = download(url("/redirect/3"), {});
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  const std::string body(r->begin(), r->end());
  // The redirect chain ends at a release document, so its text contains a version key.
  EXPECT_NE(body.find("\"version\""), std::string::npos);
}

// --- hardening ---------------------------------------------------------------------------------

TEST_F(UpdaterHttp, AnHttpsRequestNeverFollowsARedirectToHttp) {
  // Refused before any connection to the http address.
  const std::string refused = "error following redirect for url (http://panel.kovrem.test/valid.json)";
  // Both the check and the download report the http address they were sent to.
  auto checked = updater({url("/to-http")}).check();
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().text, refused);
  auto downloaded = download(url("/to-http"), {});
  ASSERT_FALSE(downloaded.has_value());
  EXPECT_EQ(downloaded.error().text, refused);
}

TEST_F(UpdaterHttp, BodiesPastTheirCapAreRefused) {
  // Two oversized release documents; the error names the 1 MiB cap and the requested address.
  for (const char *path : {"/big.json", "/big-unannounced"}) {
    SCOPED_TRACE(path);
    auto r = updater({url(path)}).check();
    ASSERT_FALSE(r.has_value());
    EXPECT_EQ(r.error().text, "response body is larger than 1 MiB for url (" + url(path) + ")");
    // A failed request: the next endpoint is tried.
    auto next = updater({url(path), url("/valid.json")}).check();
    // Going over the cap counts as a failed request, so a later endpoint still gives an offer.
    ASSERT_TRUE(next.has_value()) << next.error().debug_text();
    EXPECT_TRUE(next->has_value());
  }
  // Archives have their own larger cap, with the same message form.
  auto archive = download(url("/huge-archive"), {});
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(archive.error().text,
            "response body is larger than 512 MiB for url (" + url("/huge-archive") + ")");
}

// A stall limit far below the production value, so that the tests see it act.
constexpr std::chrono::seconds kTestStallLimit{2};

// No data arrives for longer than the stall limit, so the download ends with the client's body
// error.
TEST_F(UpdaterHttp, AStalledTransferEndsAfterTheStallLimit) {
  RequestSettings settings;
  settings.stall_limit = kTestStallLimit;
  const auto started = std::chrono::steady_clock::now();
  auto archive = download(url("/stall"), {}, settings);
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(archive.error().text, "request or response body error");

  // The check ends with an error too, instead of keeping its flag set for good.
  UpdaterOptions options;
  options.executable_path = [] {
    return shell::Result<std::filesystem::path>("/opt/Kovrem.app/Contents/MacOS/kovrem");
  };
  // Builds real clients with the updater's settings but the short stall limit, since the fixture
  // helper cannot change it.
  options.fetcher_factory =
      [](const RequestSettings &request) -> shell::Result<std::unique_ptr<HttpFetcher>> {
    // Copies the settings the updater passes, keeping its other switches, and lowers only the
    // stall limit.
    RequestSettings limited = request;
    limited.stall_limit = kTestStallLimit;
    auto client = CurlClient::build(limited);
    if (!client)
      return client.error();
    return std::unique_ptr<HttpFetcher>(std::move(*client));
  };
  auto u = Updater::from_settings({{"endpoints", {url("/stall")}}, {"pubkey", "k"}},
                                  *shell::SemVer::parse("0.1.1"), std::move(options));
  ASSERT_TRUE(u.has_value());
  // In a check, the stalled body becomes the usual decoding error.
  auto checked = u->check();
  ASSERT_FALSE(checked.has_value());
  EXPECT_EQ(checked.error().text, "error decoding response body");
  // Both ended long before the server would have given up (60 s each).
  EXPECT_LT(std::chrono::steady_clock::now() - started, std::chrono::seconds(60));
}

TEST_F(UpdaterHttp, ASlowButMovingTransferHasNoTimeOut) {
  // About 6 s in all, three times the stall limit.
  RequestSettings settings;
  settings.stall_limit = kTestStallLimit;
  // Data arrives slowly but within each stall window, so the transfer completes with all 2048
  // bytes.
  auto archive = download(url("/trickle"), {}, settings);
  ASSERT_TRUE(archive.has_value()) << archive.error().debug_text();
  EXPECT_EQ(archive->size(), 2048u);
  // The default stall limit is 120 seconds.
  EXPECT_EQ(RequestSettings{}.stall_limit, std::chrono::seconds(120));
}

// Sets an environment variable for a scope, and removes it afterwards.
class ScopedEnv {
public:
  // Overwrites any existing value; only the name pointer is kept, so the name must outlive the
  // object.
  ScopedEnv(const char *name, const char *value) : name_(name) { setenv(name, value, 1); }
  ~ScopedEnv() { unsetenv(name_); }
  ScopedEnv(const ScopedEnv &) = delete;
  ScopedEnv &operator=(const ScopedEnv &) = delete;

private:
  const char *name_;
};

// With https_proxy set, the real client tunnels through the CONNECT proxy on 3128, and a TLS
// failure inside the tunnel still reads as a request failure.
TEST_F(UpdaterHttp, ATlsFailureBehindAProxyIsTheRequestsError) {
  const ScopedEnv proxy("https_proxy", "http://127.0.0.1:3128");
  const std::string untrusted = std::string(kUntrusted) + "/valid.json";
  expect_untrusted_endpoint_refused();
  auto archive = download(untrusted, {});
  ASSERT_FALSE(archive.has_value());
  EXPECT_EQ(archive.error().text, "error sending request for url (" + untrusted + ")");

  // A plain http address, which https_proxy does not cover, so this request goes straight to the
  // proxy's own log.
  auto client = CurlClient::build({});
  ASSERT_TRUE(client.has_value());
  auto connects = (*client)->get("http://127.0.0.1:3128/connects", {}, 4096);
  ASSERT_TRUE(connects.has_value()) << connects.error().debug_text();
  // The log holds the CONNECT targets in order: the lone untrusted check (8443), the two-endpoint
  // check (8443, then 443), then the download (8443).
  EXPECT_EQ(
      std::string(connects->body.begin(), connects->body.end()),
      R"(["panel.kovrem.test:8443", "panel.kovrem.test:8443", "panel.kovrem.test:443", "panel.kovrem.test:8443"])");
}

} // namespace
