#include "lib/menu_olayi.h"

namespace kovrem {

void menu_olayi(shell::App &, const std::string &) {}

} // namespace kovrem
