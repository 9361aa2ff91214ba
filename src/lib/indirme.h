#pragma once
// Downloads: destinations in the Downloads folder and the page notice when they end.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>

#include "shell/paths.h"
#include "shell/window.h"

namespace kovrem {

// Destinations of downloads in progress, by address, behind a lock. A use that fails while it
// holds the lock breaks it for good: later uses find nothing and change nothing.
class IndirmeHedefleri {
public:
  using Harita = std::map<std::string, std::filesystem::path>;

  // Runs fn on the map under the lock; false when the lock is broken (fn does not run) or fn threw
  // (the lock is broken from then on).
  template <class F> bool kullan(F &&fn) {
    std::lock_guard<std::mutex> tutulan(kilit_);
    if (bozuk_)
      return false;
    try {
      fn(hedefler_);
    } catch (...) {
      bozuk_ = true;
      return false;
    }
    return true;
  }

  // Records a download's destination, replacing an earlier one for the same address.
  void kaydet(const std::string &adres, const std::filesystem::path &hedef);
  // Removes and returns the destination recorded for the address.
  std::optional<std::filesystem::path> al(const std::string &adres);

private:
  std::mutex kilit_;
  bool bozuk_ = false;
  Harita hedefler_;
};

// The main window's download handler.
bool indirme_olayi(shell::Window &pencere, shell::DownloadEvent &olay,
                   const std::shared_ptr<IndirmeHedefleri> &indirme_hedefleri);

// Renumbers a name that was numbered at its first dot so the number stands before its last dot.
// A name exists when var_mi calls it taken.
void indirme_yolu(std::filesystem::path &hedef,
                  const shell::DownloadNameTaken &var_mi = shell::download_name_taken);

// The script that shows the notice of a finished download in the page.
std::string indirme_bildirim_betigi(const std::optional<std::filesystem::path> &yol, bool basarili);

// Shows the notice of a finished download in the page of that web view.
void indirme_bildir(shell::Window &pencere, std::optional<std::filesystem::path> yol, bool basarili);

} // namespace kovrem
