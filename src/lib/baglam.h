#pragma once
// The build-time record handed to the window shell.

#include <memory>
#include <string>
#include <string_view>

#include "derleme_ayarlari.h"
#include "shell/assets.h"
#include "shell/context.h"
#include "shell/result.h"
#include "shell/semver.h"
#include "shell/window_state/window_state_settings.h"

namespace kovrem {

// The shell's asset scheme and the start page under it.
inline constexpr std::string_view VARLIK_SEMASI = "kovrem";
inline constexpr std::string_view BASLANGIC_ADRESI = "kovrem://localhost/index.html";

using Baglam = shell::Context;
using Yapilandirma = shell::AppConfig;

struct PaketBilgisi {
  std::string ad;
  shell::SemVer surum;
  std::string_view yazarlar;
  std::string_view aciklama;
  std::string_view paket_adi;
};

// The embedded start-page files.
std::shared_ptr<const shell::Assets> GOMULU_VARLIKLAR();

Yapilandirma yapilandirma();
shell::Result<PaketBilgisi> paket_bilgisi();

// Builds the record from literals and the asset table; fails only on a bad version or pattern.
shell::Result<Baglam> uretilen_baglam(std::shared_ptr<const shell::Assets> varliklar);

// The window-state component's settings: every kind of state, default file name.
shell::window_state::WindowStateSettings pencere_durumu_ayarlari();

} // namespace kovrem
