/*
 * Handles WebKit's two private print callbacks on the UI delegate by logging and printing through
 * one shared routine. The PDF variant ignores the page size and calls its completion handler
 * afterwards. The routine uses a frame print operation when a frame is given and the web view
 * answers the private selector, and otherwise prints the whole view. The print and progress panels
 * are always shown.
 */
#include "mac/cerceve_yazdir.h"

#include "mac/gunluk.h"
#include "shell/print.h"

namespace kovrem {

void webkit_cerceve_yazdir(Object &, const Selector &, shell::WebView *web_view,
                           const shell::FrameInfo *cerceve) {
  mac_gunlugu()->info("yazdır: WebKit _webView:printFrame: çağırdı");
  cerceve_yazdir(web_view, cerceve);
}

void webkit_cerceve_yazdir_pdf(Object &, const Selector &, shell::WebView *web_view,
                               const shell::FrameInfo *cerceve, shell::LogicalSize, Block<void()> tamamlama) {
  mac_gunlugu()->info("yazdır: WebKit _webView:printFrame:pdfFirstPageSize:completionHandler: çağırdı");
  cerceve_yazdir(web_view, cerceve);
  // An empty block is skipped; otherwise it runs once cerceve_yazdir has returned.
  if (tamamlama)
    tamamlama();
}

void cerceve_yazdir(shell::WebView *web_view, const shell::FrameInfo *cerceve) {
  auto gunluk = mac_gunlugu();
  gunluk->info("yazdır: webview={} çerçeve={}", web_view != nullptr, cerceve != nullptr);
  if (!web_view)
    return;
  shell::PrintInfo &bilgi = shell::PrintInfo::shared();
  // Checking the selector first means the frame-specific operation is asked for only where it
  // exists.
  const bool spi = web_view->responds_to_selector("_printOperationWithPrintInfo:forFrame:");
  std::unique_ptr<shell::PrintOperation> islem =
      cerceve && spi ? web_view->frame_print_operation(bilgi, *cerceve) : web_view->print_operation(bilgi);
  gunluk->info("yazdır: çerçeve SPI={} işlem={}", spi, islem != nullptr);
  if (!islem) {
    gunluk->warn("yazdırma işlemi oluşturulamadı");
    return;
  }
  islem->set_shows_print_panel(true);
  islem->set_shows_progress_panel(true);
  shell::NativeWindow *pencere = web_view->window();
  const bool gorunur = pencere && pencere->is_visible();
  gunluk->info("yazdır: pencere={} görünür={}", pencere != nullptr, gorunur);
  // A visible window hosts the operation; with no window, or a hidden one, it runs on its own and
  // its result is logged.
  if (gorunur) {
    islem->run_modal_for_window(*pencere);
    return;
  }
  const bool sonuc = islem->run();
  gunluk->info("yazdır: kendi penceresinde çalıştı, sonuç={}", sonuc);
}

} // namespace kovrem
