// The start page's logic in a small fake page: bridge answers, the "devam" rule, the badge and the
// countdown. Usage: node start_page_logic_test.js <ui/baslangic.js> <panel host>
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");

const [scriptPath, PANEL_KONAK] = process.argv.slice(2);
const PANEL_ADRES = `https://${PANEL_KONAK}/`;
const source = fs
  .readFileSync(scriptPath, "utf8")
  .replaceAll("@PANEL_ADRES@", PANEL_ADRES)
  .replaceAll("@PANEL_KONAK@", PANEL_KONAK);

const flush = () => new Promise((resolve) => setImmediate(resolve));

class Element {
  constructor(id) {
    this.id = id;
    this.hidden = false;
    this.children = [];
    this.attributes = {};
    this.listeners = {};
  }
  get textContent() {
    return this.children.map((c) => (typeof c === "string" ? c : c.textContent)).join("");
  }
  set textContent(text) {
    this.children = [String(text)];
  }
  replaceChildren(...nodes) {
    this.children = nodes;
  }
  setAttribute(name, value) {
    this.attributes[name] = value;
  }
  addEventListener(type, listener) {
    (this.listeners[type] ||= []).push(listener);
  }
  dispatch(type) {
    for (const listener of this.listeners[type] || []) listener({ type });
  }
  // The status line shows the pulsing dot.
  get hasDot() {
    return this.children.some((c) => typeof c !== "string" && c.className === "isik");
  }
}

// A bridge whose answers are given per command: a value, an Error (rejection) or a function
// returning a promise.
function bridge(answers) {
  const calls = [];
  return {
    calls,
    invoke(name) {
      calls.push(name);
      const answer = answers[name];
      if (typeof answer === "function") return answer();
      if (answer instanceof Error) return Promise.reject(answer);
      return Promise.resolve(answer);
    },
  };
}

async function openPage({ kopru, search = "" } = {}) {
  const el = {};
  for (const id of ["durum", "hata", "sayac", "adres", "deneme", "tekrar"]) el[id] = new Element(id);
  el.hata.hidden = true;
  el.deneme.hidden = true;
  el.adres.textContent = PANEL_KONAK;
  const dot = new Element("");
  dot.className = "isik";
  el.durum.replaceChildren(dot, "Bağlanılıyor…");

  let now = 0;
  let nextId = 1;
  const intervals = new Map();
  const win = new Element("window");
  if (kopru) win.__SHELL_IPC__ = kopru;
  const location = { search, replaced: [], replace(url) { this.replaced.push(url); } };
  const context = {
    window: win,
    location,
    URL,
    URLSearchParams,
    document: {
      getElementById: (id) => el[id],
      createElement: () => new Element(""),
    },
    setInterval(fn, ms) {
      intervals.set(nextId, { fn, ms, due: now + ms });
      return nextId++;
    },
    clearInterval(id) {
      intervals.delete(id);
    },
  };
  vm.runInNewContext(source, context);
  await flush();

  // Runs the clock forward by whole milliseconds, firing due intervals in order.
  async function advance(ms) {
    const end = now + ms;
    for (;;) {
      let id = null;
      for (const [key, t] of intervals) if (t.due <= end && (id === null || t.due < intervals.get(id).due)) id = key;
      if (id === null) break;
      const t = intervals.get(id);
      now = t.due;
      t.due += t.ms;
      t.fn();
      await flush();
    }
    now = end;
  }
  return { el, win, location, advance, pendingIntervals: () => intervals.size };
}

test("without a bridge the page asks nothing and goes to the panel", async () => {
  const cases = [
    ["", PANEL_ADRES],
    [`?devam=${encodeURIComponent(PANEL_ADRES + "siparis/12?sekme=2")}`, PANEL_ADRES + "siparis/12?sekme=2"],
    ["?devam=https%3A%2F%2Fbaska.test%2F", PANEL_ADRES],
  ];
  for (const [search, expected] of cases) {
    const page = await openPage({ search });
    assert.deepEqual(page.location.replaced, [expected], search);
    assert.equal(page.el.adres.textContent, PANEL_KONAK);
    assert.equal(page.el.deneme.hidden, true);
    assert.equal(page.el.durum.textContent, "Açılıyor…");
    assert.equal(page.el.durum.hasDot, false);
  }
});

test("devam is followed only when it starts with the panel address", async () => {
  const upper = PANEL_ADRES.replace(PANEL_KONAK, PANEL_KONAK.toUpperCase());
  const cases = [
    ["", PANEL_ADRES],
    ["?devam=", PANEL_ADRES],
    ["?devam", PANEL_ADRES],
    [`?devam=${encodeURIComponent(PANEL_ADRES + "a/b?c=1&d=2#e")}`, PANEL_ADRES + "a/b?c=1&d=2#e"],
    [`?devam=${encodeURIComponent(PANEL_ADRES)}`, PANEL_ADRES],
    [`?devam=${encodeURIComponent(PANEL_ADRES + "x")}&devam=https%3A%2F%2Fbaska.test%2F`, PANEL_ADRES + "x"],
    ["?devam=https%3A%2F%2Fbaska.test%2Fa", PANEL_ADRES],
    [`?devam=${encodeURIComponent("https://" + PANEL_KONAK + ".baska.test/")}`, PANEL_ADRES],
    [`?devam=${encodeURIComponent("https://" + PANEL_KONAK)}`, PANEL_ADRES],
    [`?devam=${encodeURIComponent(PANEL_ADRES.replace("https:", "http:") + "a")}`, PANEL_ADRES],
    [`?devam=${encodeURIComponent(upper + "a")}`, PANEL_ADRES],
    [`?devam=${encodeURIComponent("javascript:alert(1)//" + PANEL_ADRES)}`, PANEL_ADRES],
  ];
  for (const [search, expected] of cases) {
    const kopru = bridge({ panel_adresi: PANEL_ADRES, panel_ulasilabilir: true });
    const page = await openPage({ kopru, search });
    assert.deepEqual(kopru.calls, ["panel_adresi", "panel_ulasilabilir"]);
    assert.deepEqual(page.location.replaced, [expected], search);
  }
});

test("the badge shows only when the answered host differs from the build's host", async () => {
  const cases = [
    [PANEL_ADRES, PANEL_KONAK, true],
    [`https://${PANEL_KONAK}:443/`, PANEL_KONAK, true],
    [`https://${PANEL_KONAK}:8443/`, `${PANEL_KONAK}:8443`, false],
    ["https://baska.test/", "baska.test", false],
    [new Error("Command panel_adresi not allowed by ACL"), PANEL_KONAK, true],
  ];
  for (const [answer, host, hidden] of cases) {
    const kopru = bridge({ panel_adresi: answer, panel_ulasilabilir: true });
    const page = await openPage({ kopru });
    assert.equal(page.el.adres.textContent, host, String(answer));
    assert.equal(page.el.deneme.hidden, hidden, String(answer));
    const panel = answer instanceof Error ? PANEL_ADRES : answer;
    assert.deepEqual(page.location.replaced, [panel], String(answer));
  }
});

test("an unreachable host shows the error and retries after a 15 second countdown", async () => {
  for (const answer of [false, new Error("refused")]) {
    const kopru = bridge({ panel_adresi: PANEL_ADRES, panel_ulasilabilir: answer });
    const page = await openPage({ kopru });
    const { durum, hata, sayac } = page.el;
    assert.equal(durum.textContent, "Bağlantı kurulamadı");
    assert.equal(durum.hasDot, false);
    assert.equal(hata.hidden, false);

    const shown = [sayac.textContent];
    for (let i = 0; i < 14; i++) {
      await page.advance(1000);
      shown.push(sayac.textContent);
    }
    const expected = [];
    for (let n = 15; n >= 1; n--) expected.push(`${n} saniye sonra yeniden denenecek.`);
    assert.deepEqual(shown, expected);
    assert.equal(kopru.calls.filter((c) => c === "panel_ulasilabilir").length, 1);

    await page.advance(999);
    assert.equal(kopru.calls.filter((c) => c === "panel_ulasilabilir").length, 1);
    await page.advance(1);
    assert.equal(kopru.calls.filter((c) => c === "panel_ulasilabilir").length, 2);
    assert.equal(sayac.textContent, "15 saniye sonra yeniden denenecek.");
    assert.equal(page.pendingIntervals(), 1);
    assert.deepEqual(page.location.replaced, []);
  }
});

test("a try starts at once on the button or online, and never while one is running", async () => {
  for (const trigger of ["button", "online"]) {
    let reachable = false;
    let release = null;
    const kopru = bridge({
      panel_adresi: PANEL_ADRES,
      panel_ulasilabilir: () =>
        reachable ? new Promise((resolve) => (release = () => resolve(true))) : Promise.resolve(false),
    });
    const page = await openPage({ kopru });
    const fire = () => (trigger === "button" ? page.el.tekrar.dispatch("click") : page.win.dispatch("online"));
    await page.advance(5000);
    assert.equal(page.el.sayac.textContent, "10 saniye sonra yeniden denenecek.");

    reachable = true;
    fire();
    await flush();
    assert.equal(kopru.calls.length, 3, trigger);
    assert.equal(page.pendingIntervals(), 0, "the countdown stops");
    assert.equal(page.el.hata.hidden, true);
    assert.equal(page.el.durum.hasDot, true);
    assert.equal(page.el.durum.textContent, "Bağlanılıyor…");
    assert.equal(page.el.sayac.textContent, "10 saniye sonra yeniden denenecek.", "not cleared");

    fire();
    page.el.tekrar.dispatch("click");
    page.win.dispatch("online");
    await page.advance(30000);
    assert.equal(kopru.calls.length, 3, "ignored while a try runs");

    release();
    await flush();
    assert.equal(page.el.durum.textContent, "Açılıyor…");
    assert.deepEqual(page.location.replaced, [PANEL_ADRES]);
  }
});
