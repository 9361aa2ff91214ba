/*
 * Adds native methods to the class of the main web view's UI delegate: the three JavaScript panels
 * and both private print callbacks, each with its Objective-C type encoding. Each addition's
 * outcome is logged. The methods go on the class, so every object of that class gains them. The
 * delegate is then set again so the web view reads its methods once more.
 */
#include "mac/webkit_eki.h"

#include "mac/cerceve_yazdir.h"
#include "mac/gunluk.h"
#include "mac/js_panelleri.h"

namespace kovrem {

namespace {

template <class... Args>
void ekle(shell::delegate::Class &sinif, const Selector &secici,
          void (*uygulama)(Object &, const Selector &, Args...), const char *tur) {
  // The outcome of each addition is only logged; a failure does not stop the remaining additions.
  const bool eklendi = shell::delegate::class_addMethod(sinif, secici, uygulama, tur);
  mac_gunlugu()->info("WebKit eki {}: {}", secici, eklendi);
}

} // namespace

void webkit_eki_uygula(shell::Window &ana_pencere) {
  if (auto sonuc = ana_pencere.with_native_objects(temsilciye_ekle); !sonuc)
    mac_gunlugu()->warn("WebKit eki uygulanamadı: {}", sonuc.error().text);
}

void temsilciye_ekle(shell::NativeWebViewObjects &nesneler) {
  shell::WebView *web_view = nesneler.web_view;
  // Without a web view there is nothing to change.
  if (!web_view)
    return;
  std::shared_ptr<Object> temsilci = web_view->ui_delegate();
  if (!temsilci) {
    mac_gunlugu()->warn("WKWebView UI temsilcisi yok; diyalog ve yazdırma eki uygulanmadı");
    return;
  }
  shell::delegate::Class &sinif = shell::delegate::object_getClass(*temsilci);
  ekle(sinif,
       "webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler:", js_uyari_paneli,
       "v@:@@@@?");
  ekle(sinif,
       "webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler:", js_onay_paneli,
       "v@:@@@@?");
  ekle(sinif, "webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:completionHandler:",
       js_metin_paneli, "v@:@@@@@?");
  ekle(sinif, "_webView:printFrame:", webkit_cerceve_yazdir, "v@:@@");
  ekle(sinif, "_webView:printFrame:pdfFirstPageSize:completionHandler:", webkit_cerceve_yazdir_pdf,
       "v@:@@{CGSize=dd}@?");
  const bool dosya_paneli = shell::delegate::respondsToSelector(
      *temsilci, "webView:runOpenPanelWithParameters:initiatedByFrame:completionHandler:");
  mac_gunlugu()->info("dosya seçme paneli: {}", dosya_paneli);
  // Clearing the delegate and setting it again makes the web view look up the newly added methods.
  web_view->set_ui_delegate(nullptr);
  web_view->set_ui_delegate(temsilci);
}

} // namespace kovrem
