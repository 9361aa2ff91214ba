#include "lib/sayfa_betigi.h"

namespace kovrem {

const std::string_view SAYFA_BETIGI = "";

std::string sayfa_betigini_doldur() {
  return std::string(SAYFA_BETIGI);
}

} // namespace kovrem
