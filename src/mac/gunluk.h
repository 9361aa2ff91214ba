#pragma once
// The web-view add-on's log target.

#include "shell/log.h"

namespace kovrem {

inline std::shared_ptr<spdlog::logger> mac_gunlugu() {
  return shell::log::target("dunro_kovrem_lib::mac");
}

} // namespace kovrem
