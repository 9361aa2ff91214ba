#include "lib/indirme.h"

namespace kovrem {

bool indirme_olayi(shell::Window &, shell::DownloadEvent &, const std::shared_ptr<IndirmeHedefleri> &) {
  return true;
}

} // namespace kovrem
