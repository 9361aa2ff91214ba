#pragma once

#include <chrono>
#include <string>

namespace kovrem {

// How long the probe waits for one address to accept the connection.
inline constexpr std::chrono::seconds BAGLANTI_ZAMAN_ASIMI{6};

// Whether the live panel host accepts a TCP connection on port 443.
bool panel_yokla();

// The probe for any host and port: addresses in resolver order, `zaman_asimi` per connection
// attempt, the first connection closed at once without sending a byte.
bool tcp_ulasilabilir(const std::string &konak, const std::string &port,
                      std::chrono::milliseconds zaman_asimi = BAGLANTI_ZAMAN_ASIMI);

} // namespace kovrem
