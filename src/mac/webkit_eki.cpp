#include "mac/webkit_eki.h"

namespace kovrem {

void webkit_eki_uygula(shell::Window &) {}

} // namespace kovrem
