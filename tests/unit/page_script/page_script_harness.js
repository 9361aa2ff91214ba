// Runs the filled page script in a small fake page, after the shell's own page script as the web
// view does, and checks what it gives the page.
// Usage: node page_script_harness.js <page script> <shell script> <panel host> <version> <true|false>
"use strict";

const test = require("node:test");
const assert = require("node:assert/strict");
const fs = require("node:fs");
const vm = require("node:vm");

const [scriptPath, shellPath, HOST, SURUM, yenileText] = process.argv.slice(2);
const source = fs.readFileSync(scriptPath, "utf8");
const shellSource = fs.readFileSync(shellPath, "utf8");
const YENILE_TUSU = yenileText === "true";
const PREFIX = "KOVREM-KABUK:";
const NOW = 1700000000123;
const ORTAK =
  "position:fixed;left:50%;transform:translateX(-50%);z-index:2147483647;" +
  "font:600 13px/1.45 Manrope,-apple-system,'Segoe UI',Roboto,sans-serif;padding:10px 16px;border-radius:10px;" +
  "box-shadow:0 8px 24px rgba(0,0,0,.28);max-width:92vw;text-align:center;color:#e8edf7;";
const BANNER_TEXT =
  "İnternet bağlantısı koptu. Bağlantı gelince devam edebilirsiniz; kaydedilmemiş bir işlem varsa yeniden deneyin.";

class Element {
  constructor(tag) {
    this.tagName = tag;
    this.id = "";
    this.hidden = false;
    this.attributes = {};
    this.style = {};
    this.children = [];
    this._text = "";
  }
  setAttribute(name, value) {
    this.attributes[name] = String(value);
  }
  appendChild(child) {
    this.children.push(child);
    child.parent = this;
    return child;
  }
  get textContent() {
    return this._text;
  }
  set textContent(value) {
    this._text = value === null ? "" : String(value);
  }
}

// A fake main-frame document at `hostname`; `body: false` for a document still without a body.
function openPage({ hostname = HOST, body = true, prepare } = {}) {
  let clock = 0;
  let nextTimer = 1;
  const timers = new Map();
  const listeners = {};
  const root = new Element("html");
  const document = {
    title: "Sipariş | Kovrem",
    documentElement: root,
    body: body ? root.appendChild(new Element("body")) : null,
    createElement: (tag) => new Element(tag),
    getElementById(id) {
      const find = (el) => (el.id === id ? el : el.children.map(find).find(Boolean));
      return find(root) || null;
    },
  };
  const titles = [];
  let title = document.title;
  Object.defineProperty(document, "title", {
    get: () => title,
    set: (value) => titles.push((title = String(value))),
  });

  const sandbox = {
    document,
    location: { hostname },
    navigator: { onLine: true },
    Date: { now: () => NOW + clock },
    setTimeout: (fn, ms) => (timers.set(nextTimer, { at: clock + ms, fn }), nextTimer++),
    clearTimeout: (id) => timers.delete(id),
    // What the shell's script needs.
    fetch: () => new Promise(() => {}),
  };
  const context = vm.createContext(sandbox);
  const win = vm.runInContext("this", context);
  win.window = win;
  win.top = win;
  win.print = function print() {};
  win.addEventListener = (type, fn, options) => (listeners[type] ||= []).push({ fn, options });
  vm.runInContext(shellSource, context);
  if (prepare) prepare(win, document);
  const before = new Set(Object.getOwnPropertyNames(win));
  const shellListeners = Object.fromEntries(Object.entries(listeners).map(([k, v]) => [k, v.length]));
  const printBefore = win.print;
  vm.runInContext(source, context);

  return {
    win,
    document,
    titles,
    printBefore,
    added: () => Object.getOwnPropertyNames(win).filter((n) => !before.has(n)),
    // Listeners that the page script added.
    own: (type) => (listeners[type] || []).slice(shellListeners[type] || 0),
    fire(type, event = {}) {
      let prevented = false;
      for (const l of this.own(type)) l.fn({ type, ...event, preventDefault: () => (prevented = true) });
      return prevented;
    },
    advance(ms) {
      const until = clock + ms;
      for (;;) {
        const due = [...timers].filter(([, t]) => t.at <= until).sort((a, b) => a[1].at - b[1].at)[0];
        if (!due) break;
        timers.delete(due[0]);
        clock = due[1].at;
        due[1].fn();
      }
      clock = until;
    },
  };
}

const requestTitle = (istek, eski, after = 0) => `${PREFIX}${istek}|${NOW + after}|${eski}`;

test("other hosts get only the marker", () => {
  for (const hostname of ["localhost", `x.${HOST}`, HOST.toUpperCase()]) {
    const page = openPage({ hostname });
    assert.deepEqual(page.added(), ["__DUNRO_KOVREM_MASAUSTU__"]);
    assert.deepEqual({ ...page.win.__DUNRO_KOVREM_MASAUSTU__ }, { surum: SURUM });
    assert.equal(page.win.print, page.printBefore);
    assert.deepEqual([page.own("keydown"), page.own("offline"), page.own("online")], [[], [], []]);
  }
});

test("a document already marked gets nothing", () => {
  const page = openPage({ prepare: (win) => (win.__DUNRO_KOVREM_MASAUSTU__ = { eski: true }) });
  assert.deepEqual(page.added(), []);
  assert.deepEqual({ ...page.win.__DUNRO_KOVREM_MASAUSTU__ }, { eski: true });
  assert.equal(page.win.print, page.printBefore);
  assert.deepEqual(page.own("keydown"), []);
});

test("a panel page gets the marker's interface and the notice function", () => {
  const page = openPage();
  assert.deepEqual(page.added().sort(), ["__DUNRO_KOVREM_MASAUSTU__", "__kovremBildir"]);
  const marker = page.win.__DUNRO_KOVREM_MASAUSTU__;
  assert.deepEqual(Object.keys(marker), ["surum", "istekler", "iste"]);
  assert.equal(marker.surum, SURUM);
  assert.deepEqual([...marker.istekler], ["yazdir", "tam-ekran", "yenile", "guncelleme"]);
  assert.deepEqual(page.titles, []);
});

test("iste writes the request title and puts the old title back after 500 ms", () => {
  const page = openPage();
  const eski = page.document.title;
  assert.equal(page.win.__DUNRO_KOVREM_MASAUSTU__.iste("yazdir"), undefined);
  assert.deepEqual(page.titles, [requestTitle("yazdir", eski)]);
  page.advance(499);
  assert.equal(page.document.title, requestTitle("yazdir", eski));
  page.advance(1);
  assert.equal(page.document.title, eski);

  // Any value, converted to text; a later request gets a new time stamp.
  page.win.__DUNRO_KOVREM_MASAUSTU__.iste(5);
  page.win.__DUNRO_KOVREM_MASAUSTU__.iste("");
  assert.deepEqual(page.titles.slice(2), [requestTitle("5", eski, 500), requestTitle("", requestTitle("5", eski, 500), 500)]);
});

test("the page's timer leaves a title alone that no longer has the prefix", () => {
  const page = openPage();
  page.win.__DUNRO_KOVREM_MASAUSTU__.iste("yenile");
  page.document.title = "Restored by the application";
  page.advance(1000);
  assert.equal(page.document.title, "Restored by the application");
  // An empty title stays empty.
  page.win.__DUNRO_KOVREM_MASAUSTU__.iste("yenile");
  page.document.title = "";
  page.advance(1000);
  assert.equal(page.document.title, "");
});

test("the shell's print function is replaced by a print request, the web view's own is not", () => {
  const page = openPage();
  assert.notEqual(page.win.print, page.printBefore);
  assert.equal(page.win.print({ any: "argument" }), undefined);
  assert.match(page.document.title, new RegExp(`^${PREFIX}yazdir\\|\\d+\\|Sipariş \\| Kovrem$`));

  // As WebKit's own: its source names no bridge.
  const native = openPage({ prepare: (win) => (win.print = function print() {}) });
  assert.equal(native.win.print, native.printBefore);
});

test("keys: F11 asks for full screen, the reload keys follow yenileTusu", () => {
  const page = openPage();
  const [keydown] = page.own("keydown");
  assert.equal(keydown.options, true);
  const press = (key, mods = {}) => {
    const count = page.titles.length;
    const prevented = page.fire("keydown", { key, repeat: false, ctrlKey: false, altKey: false, metaKey: false, shiftKey: false, ...mods });
    const sent = page.titles.slice(count).map((t) => t.slice(PREFIX.length).split("|")[0]);
    page.advance(500);
    return { prevented, sent };
  };
  const fullScreen = { prevented: true, sent: ["tam-ekran"] };
  const nothing = { prevented: false, sent: [] };
  const reload = YENILE_TUSU ? { prevented: true, sent: ["yenile"] } : nothing;

  assert.deepEqual(press("F11"), fullScreen);
  for (const mod of ["shiftKey", "ctrlKey", "altKey", "metaKey"]) assert.deepEqual(press("F11", { [mod]: true }), fullScreen);
  assert.deepEqual(press("F11", { repeat: true }), nothing);
  assert.deepEqual(press("F5"), reload);
  assert.deepEqual(press("r", { ctrlKey: true }), reload);
  assert.deepEqual(press("R", { ctrlKey: true, shiftKey: true }), reload);
  assert.deepEqual(press("F5", { repeat: true }), nothing);
  assert.deepEqual(press("r", { ctrlKey: true, altKey: true }), nothing);
  assert.deepEqual(press("r", { ctrlKey: true, metaKey: true }), nothing);
  assert.deepEqual(press("r"), nothing);
  assert.deepEqual(press("Enter"), nothing);
});

test("notices: one box, colour by success, hidden 7 s after the latest call", () => {
  const page = openPage();
  const bildir = page.win.__kovremBildir;
  assert.equal(bildir("İndirildi: rapor.pdf", true), undefined);
  const box = page.document.getElementById("kovrem-masaustu-bildirim");
  assert.equal(box.tagName, "div");
  assert.equal(box.parent, page.document.body);
  assert.deepEqual(box.attributes, { role: "status", style: ORTAK + "bottom:20px;" });
  assert.deepEqual([box.textContent, box.style.background, box.hidden], ["İndirildi: rapor.pdf", "#14213d", false]);

  page.advance(5000);
  bildir("<b>olmadı</b>", 0);
  assert.equal(page.document.body.children.length, 1);
  assert.deepEqual([box.textContent, box.style.background, box.hidden], ["<b>olmadı</b>", "#c0392b", false]);
  page.advance(6999);
  assert.equal(box.hidden, false);
  page.advance(1);
  assert.equal(box.hidden, true);
});

test("notices go into an element the page already has, and to the root before the body exists", () => {
  const own = new Element("p");
  own.id = "kovrem-masaustu-bildirim";
  const page = openPage({ prepare: (win, document) => document.body.appendChild(own) });
  page.win.__kovremBildir("x", true);
  assert.deepEqual([own.attributes, own.textContent, page.document.body.children.length], [{}, "x", 1]);

  const early = openPage({ body: false });
  early.win.__kovremBildir("y", true);
  assert.equal(early.document.documentElement.children[0].id, "kovrem-masaustu-bildirim");
});

test("the connection banner follows the offline and online events", () => {
  const page = openPage();
  const banner = () => page.document.getElementById("kovrem-masaustu-baglanti");
  assert.equal(banner(), null);

  // "online" first: the banner is made hidden.
  page.fire("online");
  assert.deepEqual([banner().hidden, banner().textContent], [true, ""]);
  assert.deepEqual(banner().attributes, { role: "status", style: ORTAK + "top:12px;background:#8a6400;" });

  page.win.navigator.onLine = false;
  page.fire("offline");
  assert.deepEqual([banner().hidden, banner().textContent], [false, BANNER_TEXT]);
  page.win.navigator.onLine = true;
  page.fire("online");
  assert.equal(banner().hidden, true);
  assert.equal(page.document.body.children.length, 1);
});
