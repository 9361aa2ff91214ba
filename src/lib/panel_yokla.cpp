/*
 * Tests whether a host is reachable by resolving it and trying a non-blocking TCP connect to each
 * address in turn, stopping at the first success. Each attempt waits at most the timeout, nothing
 * is sent, and every socket is closed. The panel check applies this to the build-time host on port
 * 443.
 */
#include "lib/panel_yokla.h"

#include <cerrno>
#include <fcntl.h>
#include <netdb.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include "derleme_ayarlari.h"

namespace kovrem {

namespace {

bool baglan(const addrinfo &adres, std::chrono::milliseconds zaman_asimi) {
  int soket = ::socket(adres.ai_family, adres.ai_socktype | SOCK_NONBLOCK | SOCK_CLOEXEC, adres.ai_protocol);
  if (soket < 0)
    return false;
  bool basarili = false;
  if (::connect(soket, adres.ai_addr, adres.ai_addrlen) == 0) {
    basarili = true;
  } else if (errno == EINPROGRESS) {
    pollfd p{soket, POLLOUT, 0};
    int kalan = static_cast<int>(zaman_asimi.count());
    int n;
    do {
      // poll returns 0 on timeout, and basarili then stays false.
      n = ::poll(&p, 1, kalan);
    } while (n < 0 && errno == EINTR);
    if (n == 1) {
      int hata = 0;
      socklen_t uzunluk = sizeof hata;
      // A writable socket alone does not mean the connection succeeded; SO_ERROR holds the result
      // of the asynchronous connect.
      basarili = ::getsockopt(soket, SOL_SOCKET, SO_ERROR, &hata, &uzunluk) == 0 && hata == 0;
    }
  }
  ::close(soket);
  return basarili;
}

} // namespace

bool tcp_ulasilabilir(const std::string &konak, const std::string &port,
                      std::chrono::milliseconds zaman_asimi) {
  addrinfo ipucu{};
  ipucu.ai_family = AF_UNSPEC;
  ipucu.ai_socktype = SOCK_STREAM;
  addrinfo *liste = nullptr;
  if (::getaddrinfo(konak.c_str(), port.c_str(), &ipucu, &liste) != 0)
    return false;
  bool sonuc = false;
  for (addrinfo *a = liste; a && !sonuc; a = a->ai_next)
    sonuc = baglan(*a, zaman_asimi);
  ::freeaddrinfo(liste);
  return sonuc;
}

bool panel_yokla() {
  return tcp_ulasilabilir(std::string(PANEL_KONAK), "443");
}

} // namespace kovrem
