/*
 * Maps the program's menu item ids to actions on the application handle: reload, full-screen
 * toggle, opening the main window's return address or the downloads folder through the system
 * handler, and an update check spawned on the runtime. The downloads path is turned into UTF-8
 * text first. Invalid byte runs in that path are replaced rather than rejected.
 */
#include "lib/menu_olayi.h"

#include <filesystem>
#include <string_view>

#include "lib/donus_adresi.h"
#include "lib/guncelleme_denetimi.h"
#include "lib/menu.h"
#include "shell/components.h"
#include "shell/paths.h"

namespace kovrem {

namespace {

// The path's bytes as UTF-8 text; every maximal invalid sequence becomes one U+FFFD.
std::string yol_metni(const std::filesystem::path &yol) {
  // native() is a byte string here, so this reads the path's raw bytes with no conversion.
  const std::string &baytlar = yol.native();
  std::string metin;
  metin.reserve(baytlar.size());
  const auto bayt = [&](std::size_t i) { return static_cast<unsigned char>(baytlar[i]); };
  std::size_t i = 0;
  while (i < baytlar.size()) {
    const unsigned char ilk = bayt(i);
    if (ilk < 0x80) {
      metin += static_cast<char>(ilk);
      ++i;
      continue;
    }
    std::size_t uzunluk = 0;
    // The lead bytes E0, ED, F0 and F4 narrow the second byte's range, as UTF-8 requires, to
    // reject overlong forms, surrogates and code points above U+10FFFF; for example E0 80 fails at
    // the second byte.
    unsigned char alt = 0x80, ust = 0xBF; // range of the second byte
    if (ilk >= 0xC2 && ilk <= 0xDF) {
      uzunluk = 2;
    } else if (ilk >= 0xE0 && ilk <= 0xEF) {
      uzunluk = 3;
      if (ilk == 0xE0)
        alt = 0xA0;
      else if (ilk == 0xED)
        ust = 0x9F;
    } else if (ilk >= 0xF0 && ilk <= 0xF4) {
      uzunluk = 4;
      if (ilk == 0xF0)
        alt = 0x90;
      else if (ilk == 0xF4)
        ust = 0x8F;
    }
    // gecerli counts the bytes of the current sequence accepted so far; it is 0 for a byte that
    // cannot start any sequence, such as 80 or C0.
    std::size_t gecerli = uzunluk == 0 ? 0 : 1;
    while (gecerli > 0 && gecerli < uzunluk && i + gecerli < baytlar.size()) {
      const unsigned char b = bayt(i + gecerli);
      const bool uygun = gecerli == 1 ? (b >= alt && b <= ust) : (b >= 0x80 && b <= 0xBF);
      if (!uygun)
        break;
      ++gecerli;
    }
    if (uzunluk != 0 && gecerli == uzunluk) {
      metin.append(baytlar, i, uzunluk);
      i += uzunluk;
    } else {
      metin += "\xEF\xBF\xBD";
      // E2 82 41 gives one U+FFFD for E2 82 and then 'A'; a lone 80 moves on by one byte. E2 82 at
      // the very end also becomes one U+FFFD, because the loop stops at the buffer's end.
      i += gecerli == 0 ? 1 : gecerli;
    }
  }
  return metin;
}

void tarayicida_ac(shell::App &uygulama) {
  auto pencere = uygulama.window("main");
  // With no main window, donus_adresi gets an empty string.
  const std::string adres = donus_adresi(pencere ? pencere->url() : std::string());
  shell::open_external(uygulama, adres);
}

void indirilenleri_ac(shell::App &uygulama) {
  const auto klasor = shell::downloads_folder();
  if (!klasor)
    return;
  shell::open_external(uygulama, yol_metni(*klasor));
}

} // namespace

void menu_olayi(shell::App &uygulama, const std::string &kimlik) {
  if (kimlik == "yenile") {
    yeniden_yukle(uygulama);
  } else if (kimlik == "tam-ekran") {
    if (auto pencere = uygulama.window("main"))
      tam_ekran_degistir(*pencere);
  } else if (kimlik == "tarayici") {
    tarayicida_ac(uygulama);
  } else if (kimlik == "guncelleme") {
    // The spawned task gets its own copy of the handle, because the reference passed in is only
    // known to be valid during this call.
    shell::App klon = uygulama;
    uygulama.runtime().spawn(menuden_denetle(std::move(klon)));
  } else if (kimlik == "indirilenler") {
    indirilenleri_ac(uygulama);
  }
}

} // namespace kovrem
