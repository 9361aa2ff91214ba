// The updater's libcurl client and *check for an update* against real local HTTPS servers.
//
// Runs inside tests/sandbox/run: a private network where panel.kovrem.test is 127.0.0.1 and the
// test CA ($KOVREM_TEST_PKI/ca.crt) is in the system trust. Two servers are started:
// 127.0.0.1:443 with the CA-signed certificate and 127.0.0.1:8443 with a self-signed one.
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

constexpr const char *kHost = "https://panel.kovrem.test";
constexpr const char *kUntrusted = "https://panel.kovrem.test:8443";

// A test server process, ended by its process id.
class Server {
public:
  Server(int port, const std::string &cert, const std::string &key) {
    int fds[2];
    if (pipe(fds) != 0) return;
    pid_ = fork();
    if (pid_ == 0) {
      dup2(fds[1], STDOUT_FILENO);
      close(fds[0]);
      close(fds[1]);
      const std::string port_text = std::to_string(port);
      execl("/usr/bin/python3", "python3", UPDATER_TEST_SERVER, port_text.c_str(), cert.c_str(), key.c_str(),
            static_cast<char *>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    FILE *out = fdopen(fds[0], "r");
    char line[64] = {};
    ready_ = out && std::fgets(line, sizeof line, out) && std::string(line) == "ready\n";
    if (out) std::fclose(out);
  }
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
  static void SetUpTestSuite() {
    const char *pki = std::getenv("KOVREM_TEST_PKI");
    if (!pki) return;
    const std::string dir = pki;
    trusted_ = new Server(443, dir + "/server.crt", dir + "/server.key");
    untrusted_ = new Server(8443, dir + "/untrusted.crt", dir + "/untrusted.key");
  }
  static void TearDownTestSuite() {
    delete trusted_;
    delete untrusted_;
    trusted_ = untrusted_ = nullptr;
  }
  void SetUp() override {
    if (!std::getenv("KOVREM_TEST_PKI")) GTEST_SKIP() << "needs the sandbox: run through tests/sandbox/run";
    ASSERT_TRUE(trusted_ && trusted_->ready()) << "the test server on 443 did not start";
    ASSERT_TRUE(untrusted_ && untrusted_->ready()) << "the test server on 8443 did not start";
  }

  static Updater updater(std::vector<std::string> endpoints, const char *running = "0.1.1", json extra = json::object()) {
    json entry = {{"endpoints", endpoints}, {"pubkey", "k"}};
    entry.update(extra);
    UpdaterOptions options;
    options.executable_path = [] { return shell::Result<std::filesystem::path>("/opt/Kovrem.app/Contents/MacOS/kovrem"); };
    options.platform = Platform{"linux", "x86_64", "app", {"linux-x86_64-app", "linux-x86_64"}};
    auto u = Updater::from_settings(entry, *shell::SemVer::parse(running), std::move(options));
    EXPECT_TRUE(u.has_value()) << u.error().text;
    return std::move(*u);
  }

  static json server_requests() {
    auto client = CurlClient::build({});
    EXPECT_TRUE(client.has_value());
    auto r = (*client)->get(std::string(kHost) + "/__requests", {});
    EXPECT_TRUE(r.has_value()) << r.error().text;
    if (!r) return json::array();
    const std::string body(r->body.begin(), r->body.end());
    return json::parse(body);
  }

  static Server *trusted_;
  static Server *untrusted_;
};
Server *UpdaterHttp::trusted_ = nullptr;
Server *UpdaterHttp::untrusted_ = nullptr;

std::string url(const char *path) { return std::string(kHost) + path; }

// --- the check -----------------------------------------------------------------------------------

TEST_F(UpdaterHttp, ValidDocumentGivesAnOffer) {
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
  auto r = updater({url("/no-content"), url("/valid.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_FALSE(r->has_value());
}

TEST_F(UpdaterHttp, NotFoundGivesNoValidRelease) {
  auto r = updater({url("/missing")}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "Could not fetch a valid release JSON from the remote");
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
  auto r = updater({"https://panel.kovrem.test:1/latest.json", url("/valid.json")}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_TRUE(r->has_value());

  auto only = updater({"https://panel.kovrem.test:1/latest.json"}).check();
  ASSERT_FALSE(only.has_value());
  EXPECT_EQ(only.error().text, "error sending request for url (https://panel.kovrem.test:1/latest.json)");
}

TEST_F(UpdaterHttp, UnknownHostIsARequestFailure) {
  auto r = updater({"https://unknown.kovrem.test/latest.json"}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://unknown.kovrem.test/latest.json)");
}

TEST_F(UpdaterHttp, FirstInvalidThenNotFoundGivesTheFirstReadersError) {
  auto r = updater({url("/invalid.json"), url("/missing")}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "the `url` field was not set on the updater response");
}

TEST_F(UpdaterHttp, UntrustedCertificateIsNeverAccepted) {
  const std::string address = std::string(kUntrusted) + "/valid.json";
  auto r = updater({address}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (" + address + ")");

  // Then a trusted endpoint still answers.
  auto second = updater({address, url("/valid.json")}).check();
  ASSERT_TRUE(second.has_value()) << second.error().debug_text();
  EXPECT_TRUE(second->has_value());
}

TEST_F(UpdaterHttp, HostNamesAreVerified) {
  // other.kovrem.test resolves to the trusted server, whose certificate does not name it.
  addrinfo *found = nullptr;
  if (getaddrinfo("other.kovrem.test", nullptr, nullptr, &found) != 0)
    GTEST_SKIP() << "other.kovrem.test is not in the sandbox's hosts (SANDBOX_EXTRA_HOSTS)";
  freeaddrinfo(found);
  auto r = updater({"https://other.kovrem.test/valid.json"}).check();
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (https://other.kovrem.test/valid.json)");
  auto accepted = updater({"https://other.kovrem.test/valid.json"}, "0.1.1", {{"dangerousAcceptInvalidHostnames", true}}).check();
  ASSERT_TRUE(accepted.has_value()) << accepted.error().debug_text();
  EXPECT_TRUE(accepted->has_value());
}

TEST_F(UpdaterHttp, TheInsecureSwitchesAreHonouredWhenSet) {
  const std::string address = std::string(kUntrusted) + "/valid.json";
  auto r = updater({address}, "0.1.1", {{"dangerousAcceptInvalidCerts", true}}).check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_TRUE(r->has_value());
}

TEST_F(UpdaterHttp, TenRedirectsAreFollowedElevenAreNot) {
  auto ten = updater({url("/redirect/10")}).check();
  ASSERT_TRUE(ten.has_value()) << ten.error().debug_text();
  EXPECT_TRUE(ten->has_value());

  auto eleven = updater({url("/redirect/11")}).check();
  ASSERT_FALSE(eleven.has_value());
  EXPECT_EQ(eleven.error().text, "error following redirect for url (" + url("/redirect/1") + ")");
}

TEST_F(UpdaterHttp, RequestLineAndHeaders) {
  auto r = updater({url("/p/{{target}}/{{arch}}/{{current_version}}?b={{bundle_type}}&v={{current_version}}")},
                   "0.1.1+7")
               .check();
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  EXPECT_FALSE(r->has_value());
  bool seen = false;
  for (const auto &request : server_requests()) {
    if (request["path"] != "/p/linux/x86_64/0.1.1%2B7?b=app&v=0.1.1%2B7") continue;
    seen = true;
    EXPECT_EQ(request["accept"], "application/json");
    EXPECT_EQ(request["user_agent"], kUserAgent);
  }
  EXPECT_TRUE(seen) << server_requests().dump();
}

// --- the download ------------------------------------------------------------------------------

TEST_F(UpdaterHttp, DownloadHoldsTheWholeBodyInMemory) {
  auto offer = updater({url("/valid.json")}).check();
  ASSERT_TRUE(offer.has_value() && offer->has_value());
  auto bytes = download(**offer);
  ASSERT_TRUE(bytes.has_value()) << bytes.error().debug_text();
  ASSERT_EQ(bytes->size(), 256u * 1024u);
  for (std::size_t i = 0; i < bytes->size(); i += 4099) EXPECT_EQ((*bytes)[i], static_cast<std::uint8_t>((i * 7) % 256));
  bool seen = false;
  for (const auto &request : server_requests())
    if (request["path"] == "/archive.bin") {
      seen = true;
      EXPECT_EQ(request["accept"], "application/octet-stream");
      EXPECT_EQ(request["user_agent"], kUserAgent);
    }
  EXPECT_TRUE(seen);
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
  auto r = download(url("/truncated"), {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "request or response body error");
}

TEST_F(UpdaterHttp, DownloadFromAnUntrustedServerFails) {
  const std::string address = std::string(kUntrusted) + "/archive.bin";
  auto r = download(address, {});
  ASSERT_FALSE(r.has_value());
  EXPECT_EQ(r.error().text, "error sending request for url (" + address + ")");
}

TEST_F(UpdaterHttp, DownloadFollowsRedirects) {
  auto r = download(url("/redirect/3"), {});
  ASSERT_TRUE(r.has_value()) << r.error().debug_text();
  const std::string body(r->begin(), r->end());
  EXPECT_NE(body.find("\"version\""), std::string::npos);
}

} // namespace
