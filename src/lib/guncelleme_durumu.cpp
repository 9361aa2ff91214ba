/*
 * Defines the process-wide check state that surec_durumu hands to every check.
 */
#include "lib/guncelleme_durumu.h"

namespace kovrem {

KilitliDeger<Zaman> SON_DENETIM;
KilitliDeger<Erteleme> ERTELENEN;
std::atomic<bool> DENETIM_SURUYOR{false};

} // namespace kovrem
