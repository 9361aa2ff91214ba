/*
 * Holds the JavaScript page script template and fills in its placeholders. Every document gets a
 * global marker object carrying the version. Only pages on the panel host also get the
 * title-channel requests, a notification box, an offline banner, a print replacement and key
 * handling. Each request leaves the page as a prefixed document title that the application reads.
 * The page puts the old title back after 500 ms if the title still carries the prefix.
 */
#include "lib/sayfa_betigi.h"

#include "derleme_ayarlari.h"
#include "shell/js_string.h"

namespace kovrem {

// Only panel pages get the interface; every document gets the marker. The shell's bridge object is
// named "__SHELL_IPC__": a print function whose source mentions it is the shell's replacement.
const std::string_view SAYFA_BETIGI = R"JS((function () {
  'use strict';
  if (window.__DUNRO_KOVREM_MASAUSTU__) return;
  var masaustu = { surum: "__SURUM__" };
  window.__DUNRO_KOVREM_MASAUSTU__ = masaustu;
  if (location.hostname !== "__HOST__") return;

  var KABUK_ONEKI = "KOVREM-KABUK:";

  // A request travels through the document title; the application puts the old title back.
  function kabuga(istek) {
    var eski = document.title;
    document.title = KABUK_ONEKI + istek + "|" + Date.now() + "|" + eski;
    setTimeout(function () {
      if (document.title.indexOf(KABUK_ONEKI) === 0) document.title = eski;
    }, 500);
  }

  masaustu.istekler = ["yazdir", "tam-ekran", "yenile", "guncelleme"];
  masaustu.iste = function (istek) {
    kabuga(String(istek));
  };

  var ortak = "position:fixed;left:50%;transform:translateX(-50%);z-index:2147483647;" +
    "font:600 13px/1.45 Manrope,-apple-system,'Segoe UI',Roboto,sans-serif;padding:10px 16px;border-radius:10px;" +
    "box-shadow:0 8px 24px rgba(0,0,0,.28);max-width:92vw;text-align:center;color:#e8edf7;";

  function kutu(id, konum) {
    var el = document.getElementById(id);
    if (!el) {
      el = document.createElement("div");
      el.id = id;
      el.setAttribute("role", "status");
      el.setAttribute("style", ortak + konum);
      (document.body || document.documentElement).appendChild(el);
    }
    return el;
  }

  window.__kovremBildir = function (metin, basarili) {
    var el = kutu("kovrem-masaustu-bildirim", "bottom:20px;");
    el.style.background = basarili ? "#14213d" : "#c0392b";
    el.textContent = metin;
    el.hidden = false;
    clearTimeout(el._zaman);
    el._zaman = setTimeout(function () {
      el.hidden = true;
    }, 7000);
  };

  function baglanti() {
    var el = kutu("kovrem-masaustu-baglanti", "top:12px;background:#8a6400;");
    if (navigator.onLine) {
      el.hidden = true;
      return;
    }
    el.textContent = "İnternet bağlantısı koptu. Bağlantı gelince devam edebilirsiniz; kaydedilmemiş bir işlem varsa yeniden deneyin.";
    el.hidden = false;
  }
  window.addEventListener("offline", baglanti);
  window.addEventListener("online", baglanti);

  if (String(window.print).indexOf("__SHELL_IPC__") !== -1) {
    window.print = function () {
      kabuga("yazdir");
    };
  }

  var yenileTusu = __YENILE_TUSU__;
  window.addEventListener("keydown", function (e) {
    if (e.repeat) return;
    if (e.key === "F11") {
      e.preventDefault();
      kabuga("tam-ekran");
      return;
    }
    if (yenileTusu && (e.key === "F5" || (e.ctrlKey && !e.altKey && !e.metaKey && (e.key === "r" || e.key === "R")))) {
      e.preventDefault();
      kabuga("yenile");
    }
  }, true);
})();
)JS";

namespace {

// The search resumes after the inserted value, so a value that itself contains the placeholder is
// not expanded again; every occurrence is replaced, for example both "__HOST__" uses.
void hepsini_degistir(std::string &metin, std::string_view yer_tutucu, std::string_view deger) {
  for (auto i = metin.find(yer_tutucu); i != std::string::npos; i = metin.find(yer_tutucu, i + deger.size()))
    metin.replace(i, yer_tutucu.size(), deger);
}

// The text as the content of a JSON string, without its quotes: it stands inside a string literal.
std::string dize_icerigi(std::string_view metin) {
  // js_string_literal yields the quoted literal. Dropping its first and last characters leaves
  // escaped content that fits between the template's own double quotes, so a"b becomes a\"b.
  const std::string literal = shell::js_string_literal(metin);
  return literal.substr(1, literal.size() - 2);
}

} // namespace

std::string sayfa_betigini_doldur() {
  // The values come from the build settings header.
  return sayfa_betigini_doldur(PANEL_KONAK, SURUM);
}

std::string sayfa_betigini_doldur(std::string_view konak, std::string_view surum) {
  std::string betik(SAYFA_BETIGI);
  // The order matters only if one value contained a later placeholder, which would then be
  // replaced as well.
  hepsini_degistir(betik, "__HOST__", dize_icerigi(konak));
  hepsini_degistir(betik, "__SURUM__", dize_icerigi(surum));
  // "false" goes in as bare JavaScript, not a string, so yenileTusu is false: the keydown handler
  // intercepts only F11, and F5 and Ctrl+R keep the browser's own behaviour.
  hepsini_degistir(betik, "__YENILE_TUSU__", "false");
  return betik;
}

} // namespace kovrem
