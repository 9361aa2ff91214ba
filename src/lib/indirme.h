#pragma once
// Downloads: destinations in the Downloads folder and the page notice when they end.

#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "shell/window.h"

namespace kovrem {

// Destinations of downloads in progress, by address.
struct IndirmeHedefleri {
  std::mutex kilit;
  std::map<std::string, std::filesystem::path> hedefler;
};

// The main window's download handler.
bool indirme_olayi(shell::Window &pencere, shell::DownloadEvent &olay,
                   const std::shared_ptr<IndirmeHedefleri> &indirme_hedefleri);

} // namespace kovrem
