// Start page: asks the application whether the panel host accepts a connection, opens the panel
// when it does, and otherwise shows the error and tries again after a countdown.
(() => {
  "use strict";

  const PANEL_ADRES = "@PANEL_ADRES@";
  const PANEL_KONAK = "@PANEL_KONAK@";
  const BEKLEME = 15;

  const kopru = window.__SHELL_IPC__;
  const kopruVar = !!kopru && typeof kopru.invoke === "function";

  const durum = document.getElementById("durum");
  const hata = document.getElementById("hata");
  const sayac = document.getElementById("sayac");

  let panel = PANEL_ADRES;
  let konak = PANEL_KONAK;
  let deneniyor = false;
  let geriSayim = null;
  let kalan = 0;

  function baglaniliyor() {
    const isik = document.createElement("span");
    isik.className = "isik";
    isik.setAttribute("aria-hidden", "true");
    durum.replaceChildren(isik, "Bağlanılıyor…");
  }

  function sayacYaz() {
    sayac.textContent = kalan + " saniye sonra yeniden denenecek.";
  }

  async function ulasilabilir() {
    if (!kopruVar) return true;
    try {
      return (await kopru.invoke("panel_ulasilabilir")) === true;
    } catch (_) {
      return false;
    }
  }

  async function dene() {
    if (deneniyor) return;
    deneniyor = true;
    clearInterval(geriSayim);
    geriSayim = null;
    hata.hidden = true;
    baglaniliyor();

    const acik = await ulasilabilir();
    deneniyor = false;

    if (acik) {
      const devam = new URLSearchParams(location.search).get("devam");
      durum.textContent = "Açılıyor…";
      location.replace(devam && devam.startsWith(panel) ? devam : panel);
      return;
    }

    durum.textContent = "Bağlantı kurulamadı";
    hata.hidden = false;
    kalan = BEKLEME;
    sayacYaz();
    geriSayim = setInterval(() => {
      kalan -= 1;
      if (kalan <= 0) {
        dene();
      } else {
        sayacYaz();
      }
    }, 1000);
  }

  async function basla() {
    if (kopruVar) {
      try {
        panel = await kopru.invoke("panel_adresi");
      } catch (_) {
        panel = PANEL_ADRES;
      }
    }
    konak = new URL(panel).host;
    document.getElementById("adres").textContent = konak;
    if (konak !== PANEL_KONAK) {
      document.getElementById("deneme").hidden = false;
    }
    document.getElementById("tekrar").addEventListener("click", dene);
    window.addEventListener("online", dene);
    dene();
  }

  basla();
})();
