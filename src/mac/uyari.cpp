/*
 * Creates an alert, sets the message only when one is given, and adds the buttons in order. NUL
 * characters are removed from each title's copy first.
 */
#include "mac/uyari.h"

#include <algorithm>

namespace kovrem {

std::unique_ptr<shell::Alert> uyari_olustur(const std::optional<std::string> &mesaj,
                                            const std::vector<std::string> &basliklar) {
  auto uyari = shell::Alert::create();
  if (mesaj)
    uyari->set_message_text(*mesaj);
  for (std::string baslik : basliklar) {
    std::erase(baslik, '\0');
    uyari->add_button(baslik);
  }
  return uyari;
}

} // namespace kovrem
