#include "lib/menu.h"

namespace kovrem {

shell::Menu ana_menu() {
  return {};
}

void yeniden_yukle(shell::App &) {}

void tam_ekran_degistir(shell::Window &) {}

} // namespace kovrem
