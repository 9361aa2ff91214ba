/*
 * Shows JavaScript alert, confirm and prompt as native modal alerts with Turkish buttons. Each
 * blocks until it is dismissed and then calls WebKit's completion handler, if one is present.
 * Confirm answers true only for the first button. Prompt returns the text field's contents then,
 * and no value otherwise.
 */
#include "mac/js_panelleri.h"

#include "mac/uyari.h"

namespace kovrem {

void js_uyari_paneli(Object &, const Selector &, shell::WebView *, const OptionalText &mesaj,
                     const shell::FrameInfo *, Block<void()> tamamlama) {
  auto uyari = uyari_olustur(mesaj, TAMAM);
  (void)uyari->run_modal();
  if (tamamlama)
    tamamlama();
}

void js_onay_paneli(Object &, const Selector &, shell::WebView *, const OptionalText &mesaj,
                    const shell::FrameInfo *, Block<void(bool)> tamamlama) {
  auto uyari = uyari_olustur(mesaj, TAMAM_VAZGEC);
  const bool onaylandi = uyari->run_modal() == NSAlertFirstButtonReturn;
  if (tamamlama)
    tamamlama(onaylandi);
}

void js_metin_paneli(Object &, const Selector &, shell::WebView *, const OptionalText &istem,
                     const OptionalText &varsayilan_metin, const shell::FrameInfo *,
                     Block<void(const OptionalText &)> tamamlama) {
  auto uyari = uyari_olustur(istem, TAMAM_VAZGEC);
  auto alan = shell::TextField::create(shell::Rect{0, 0, 320, 24});
  if (varsayilan_metin)
    alan->set_string_value(*varsayilan_metin);
  uyari->set_accessory_view(*alan);
  // The field is made the initial focus only when the alert already has a window.
  if (uyari->has_window())
    uyari->set_initial_first_responder(*alan);
  const long yanit = uyari->run_modal();
  if (tamamlama)
    tamamlama(yanit == NSAlertFirstButtonReturn ? OptionalText(alan->string_value()) : std::nullopt);
}

} // namespace kovrem
