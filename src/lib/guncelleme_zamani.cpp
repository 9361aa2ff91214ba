/*
 * Both predicates say yes when there is no record or the clock has gone back. Otherwise they say
 * yes once the record is at least a fixed interval old.
 */
#include "lib/guncelleme_zamani.h"

namespace kovrem {

bool sorulmali(const std::optional<Erteleme> &ertelenen, std::string_view surum, Zaman simdi) {
  if (!ertelenen)
    return true;
  if (std::string_view(ertelenen->surum) != surum)
    return true;
  if (simdi < ertelenen->zaman) // the clock went back
    return true;
  // Exactly ERTELEME_SURESI counts as elapsed: a postponement answered at t is asked again from t
  // + 86400 s.
  return simdi - ertelenen->zaman >= ERTELEME_SURESI;
}

bool denetim_zamani(const std::optional<Zaman> &son_denetim, Zaman simdi) {
  if (!son_denetim)
    return true;
  if (simdi < *son_denetim) // the clock went back
    return true;
  return simdi - *son_denetim >= DENETIM_ARALIGI;
}

} // namespace kovrem
