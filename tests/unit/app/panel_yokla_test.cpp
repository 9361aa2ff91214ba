#include <array>
#include <chrono>
#include <utility>

#include <gtest/gtest.h>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include "lib/panel_yokla.h"

namespace kovrem {
namespace {

using namespace std::chrono_literals;

// A TCP listener on a free loopback port; closed when it goes out of scope.
class Dinleyici {
public:
  Dinleyici() {
    fd_ = ::socket(AF_INET, SOCK_STREAM, 0);
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    ::bind(fd_, reinterpret_cast<sockaddr *>(&a), sizeof a);
    ::listen(fd_, 4);
    socklen_t n = sizeof a;
    ::getsockname(fd_, reinterpret_cast<sockaddr *>(&a), &n);
    port_ = ntohs(a.sin_port);
  }
  ~Dinleyici() { close(); }
  void close() {
    for (int &d : dolduranlar_)
      if (d >= 0)
        ::close(std::exchange(d, -1));
    if (fd_ >= 0)
      ::close(fd_);
    fd_ = -1;
  }
  std::string port() const { return std::to_string(port_); }
  // Fills the accept queue (nobody accepts): the kernel then drops further SYNs, so a connection
  // attempt hangs as it does towards an address that swallows packets.
  void kuyrugu_doldur() {
    ::listen(fd_, 0);
    for (int &d : dolduranlar_) {
      d = ::socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      sockaddr_in a{};
      a.sin_family = AF_INET;
      a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
      a.sin_port = htons(static_cast<uint16_t>(port_));
      ::connect(d, reinterpret_cast<sockaddr *>(&a), sizeof a);
    }
  }
  // Whether a connection arrived and, if so, whether it sent anything before closing.
  std::pair<bool, ssize_t> kabul_et() {
    int c = ::accept(fd_, nullptr, nullptr);
    if (c < 0)
      return {false, -1};
    char b[16];
    ssize_t n = ::recv(c, b, sizeof b, 0);
    ::close(c);
    return {true, n};
  }

private:
  int fd_ = -1;
  int port_ = 0;
  std::array<int, 2> dolduranlar_{-1, -1};
};

TEST(PanelYokla, ListeningPortAnswersTrueAndNothingIsSent) {
  Dinleyici d;
  EXPECT_TRUE(tcp_ulasilabilir("127.0.0.1", d.port(), 6s));
  auto [geldi, okunan] = d.kabul_et();
  EXPECT_TRUE(geldi);
  EXPECT_EQ(okunan, 0); // closed at once, not a byte sent
}

TEST(PanelYokla, UnreachableCases) {
  Dinleyici d;
  const std::string kapali = d.port();
  d.close();
  struct Durum {
    const char *konak;
    std::string port;
  } durumlar[] = {
      {"127.0.0.1", kapali}, // nothing listens
      {"ad.invalid", "443"}, // the name does not resolve
      {"", "443"},           // no host at all
  };
  for (const auto &durum : durumlar)
    EXPECT_FALSE(tcp_ulasilabilir(durum.konak, durum.port, 6s)) << durum.konak;
}

TEST(PanelYokla, AnAddressThatSwallowsTheConnectionIsGivenUpAfterTheApplicationsTimeOut) {
  Dinleyici d;
  d.kuyrugu_doldur();
  const auto basla = std::chrono::steady_clock::now();
  EXPECT_FALSE(tcp_ulasilabilir("127.0.0.1", d.port()));
  const auto sure = std::chrono::steady_clock::now() - basla;
  // The application's own bound: the attempt waits out 6 s, and not much longer (not the
  // kernel's own connect time-out).
  EXPECT_GE(sure, 5900ms);
  EXPECT_LE(sure, 6500ms);
}

} // namespace
} // namespace kovrem
