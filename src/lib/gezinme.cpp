#include "lib/gezinme.h"

namespace kovrem {

bool gezinme_izni(shell::App &, const std::string &) {
  return true;
}

shell::NewWindowResponse yeni_pencere_istegi(shell::App &, const std::string &) {
  return shell::NewWindowResponse::deny;
}

bool ic_adres_mi(const std::string &) {
  return true;
}

void disarida_ac(shell::App &, const std::string &) {}

} // namespace kovrem
