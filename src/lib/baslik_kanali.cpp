#include "lib/baslik_kanali.h"

namespace kovrem {

void baslik_degisti(shell::Window &, const std::string &) {}

void kabuk_istegi(shell::Window &, const std::string &) {}

} // namespace kovrem
