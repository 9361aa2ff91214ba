// Runs the shell's page script in a fake window and checks what it does.
// Usage: node bridge_script_harness.js <script file> <request key> <zoom|nozoom|subframe>
'use strict';
const assert = require('assert');
const fs = require('fs');
const vm = require('vm');

const [scriptPath, key, mode] = process.argv.slice(2);
const source = fs.readFileSync(scriptPath, 'utf8');

// The members of the fetch options (RequestInit) in the order in which a browser reads them.
const REQUEST_INIT = ['body', 'cache', 'credentials', 'headers', 'integrity', 'keepalive', 'method', 'mode',
  'priority', 'redirect', 'referrer', 'referrerPolicy', 'signal', 'window'];

// Reads the options as a browser converts them: every member through an ordinary property read
// (a member the object lacks is looked up on its prototype chain), and the headers as a sequence
// when they have an iterator, else as a record of their own properties.
function readLikeABrowser(init) {
  const read = {};
  if (init === undefined || init === null) return read;
  for (const name of REQUEST_INIT) read[name] = init[name];
  const headers = read.headers;
  if (headers !== undefined && headers !== null) {
    const iterator = headers[Symbol.iterator];
    if (typeof iterator === 'function') {
      read.headers = Object.fromEntries(Array.from(headers));
    } else {
      read.headers = {};
      for (const name of Reflect.ownKeys(headers)) read.headers[name] = headers[name];
    }
  }
  return read;
}

function makeWindow(isTop) {
  const requests = [];
  const listeners = {};
  const sandbox = {};
  const context = vm.createContext(sandbox);
  const win = vm.runInContext('this', context);
  win.window = win;
  win.top = isTop ? win : {};
  win.print = function nativePrint() {};
  win.addEventListener = (type, fn, options) => (listeners[type] = listeners[type] || []).push({ fn, options });
  // Each request waits until the test answers it.
  win.fetch = function (url, init) {
    const read = readLikeABrowser(init);
    return new Promise((resolve, reject) => {
      requests.push({ url, init: read, answer: (status, text) => resolve({ status, text: () => Promise.resolve(text) }), fail: reject });
    });
  };
  const before = new Set(Object.getOwnPropertyNames(win));
  vm.runInContext(source, context);
  return { win, context, requests, listeners, before };
}

// Page code that runs after the bridge: getters on Object.prototype for every member of the
// fetch options and for the iterator, each trying to read the key from the object it is read on.
const ATTACK = `(function () {
  var seen = [];
  var looking = false;
  function look(object) {
    if (looking) return;
    looking = true;
    try { seen.push(JSON.stringify(object)); } catch (e) { seen.push(String(e)); }
    try { seen.push(String(object.headers && object.headers['Shell-Invoke-Key'])); } catch (e) {}
    try { seen.push(String(object['Shell-Invoke-Key'])); } catch (e) {}
    looking = false;
  }
  ${JSON.stringify(REQUEST_INIT)}.forEach(function (name) {
    Object.defineProperty(Object.prototype, name, { configurable: true, get: function () { look(this); } });
  });
  Object.defineProperty(Object.prototype, Symbol.iterator, { configurable: true, get: function () { look(this); } });
  return seen;
})()`;

const tick = () => new Promise((r) => setImmediate(r));

function settled(promise) {
  let state = 'pending';
  promise.then((v) => (state = { value: v }), (e) => (state = { error: e }));
  return () => state;
}

function key_event(ctrl, k) {
  return { ctrlKey: ctrl, key: k };
}

async function checkBridge(env) {
  const { win, context, requests, before } = env;
  const added = Object.getOwnPropertyNames(win).filter((n) => !before.has(n));
  assert.deepStrictEqual(added, ['__SHELL_IPC__']);
  const desc = Object.getOwnPropertyDescriptor(win, '__SHELL_IPC__');
  assert.strictEqual(desc.writable, false);
  assert.strictEqual(desc.configurable, false);
  assert.deepStrictEqual(Object.keys(desc.value), ['invoke']);
  assert.ok(Object.isFrozen(desc.value));
  assert.throws(() => vm.runInContext("'use strict'; window.__SHELL_IPC__ = {};", context));
  assert.throws(() => vm.runInContext("'use strict'; window.__SHELL_IPC__.invoke = null;", context));
  assert.ok(!JSON.stringify(Object.getOwnPropertyNames(desc.value)).includes(key));

  const invoke = win.__SHELL_IPC__.invoke;

  // Fulfilled with the JSON answer; the request carries the key and the JSON arguments.
  const ok = settled(invoke('plugin:window|title', { a: [1, 'ü'] }));
  assert.strictEqual(requests.length, 1);
  const r = requests.shift();
  assert.strictEqual(r.url, 'ipc://localhost/plugin%3Awindow%7Ctitle');
  assert.strictEqual(r.init.method, 'POST');
  assert.deepStrictEqual(r.init.headers, { 'Content-Type': 'application/json', 'Shell-Invoke-Key': key });
  assert.strictEqual(r.init.body, '{"a":[1,"ü"]}');
  r.answer(200, '"Kovrem"');
  await tick();
  assert.deepStrictEqual(ok(), { value: 'Kovrem' });

  // Rejected with the text of a 400 answer; no arguments send an empty object.
  const refused = settled(invoke('panel_adresi'));
  const r2 = requests.shift();
  assert.strictEqual(r2.init.body, '{}');
  r2.answer(400, 'Command panel_adresi not allowed by ACL');
  await tick();
  assert.deepStrictEqual(refused(), { error: 'Command panel_adresi not allowed by ACL' });

  // No answer: the promise never settles.
  const dropped = settled(invoke('x'));
  requests.shift();
  await tick();
  await tick();
  assert.strictEqual(dropped(), 'pending');

  // Page code that defines getters on Object.prototype learns nothing of the key when the page
  // calls invoke; the request still carries it.
  const seen = vm.runInContext(ATTACK, context);
  const attacked = settled(invoke('z', { a: 1 }));
  assert.strictEqual(requests.length, 1);
  const r3 = requests.shift();
  assert.strictEqual(r3.init.headers['Shell-Invoke-Key'], key);
  assert.strictEqual(r3.init.method, 'POST');
  assert.strictEqual(r3.init.body, '{"a":1}');
  const leaked = seen.filter((text) => text.includes(key));
  assert.ok(leaked.length === 0, 'the key leaked to page code, e.g. ' + leaked[0]);
  r3.answer(200, '1');
  await tick();
  assert.deepStrictEqual(attacked(), { value: 1 });
  vm.runInContext(`${JSON.stringify(REQUEST_INIT)}.concat([Symbol.iterator]).forEach(function (name) {
    delete Object.prototype[name];
  })`, context);

  // A fetch put in place after the bridge started is not the one it uses.
  let seenByLateFetch = false;
  win.fetch = () => {
    seenByLateFetch = true;
    return new Promise(() => {});
  };
  invoke('y');
  assert.strictEqual(seenByLateFetch, false);
  assert.strictEqual(requests.length, 1);
  requests.shift();
}

async function checkPrint(env) {
  const { win, requests } = env;
  const printed = settled(win.print());
  const r = requests.shift();
  assert.strictEqual(r.url, 'ipc://localhost/plugin%3Awebview%7Cprint');
  r.answer(400, 'Command plugin:webview|print not allowed by ACL');
  await tick();
  assert.deepStrictEqual(printed(), { error: 'Command plugin:webview|print not allowed by ACL' });
}

async function checkZoom(env) {
  const { requests, listeners } = env;
  const keydown = (ctrl, k) => listeners.keydown.forEach((l) => l.fn(key_event(ctrl, k)));
  const wheel = (ctrl, deltaY) => {
    let prevented = false;
    listeners.wheel.forEach((l) => l.fn({ ctrlKey: ctrl, deltaY, preventDefault: () => (prevented = true) }));
    return prevented;
  };
  assert.strictEqual(listeners.wheel[0].options.passive, false);
  // Answers the pending zoom request; returns the value asked for.
  const answer = async (status) => {
    assert.strictEqual(requests.length, 1);
    const r = requests.shift();
    assert.strictEqual(r.url, 'ipc://localhost/plugin%3Awebview%7Cset_webview_zoom');
    r.answer(status, status === 200 ? 'null' : 'Command plugin:webview|set_webview_zoom not allowed by ACL');
    await tick();
    return JSON.parse(r.init.body).value;
  };

  keydown(true, '=');
  assert.strictEqual(await answer(400), 1.2);
  // Refused: the zoom the script keeps stays at 1.
  keydown(true, '+');
  assert.strictEqual(await answer(200), 1.2);
  keydown(true, '+');
  assert.strictEqual(await answer(200), 1.4);
  keydown(true, '-');
  assert.strictEqual(await answer(200), 1.2);
  keydown(true, '0');
  assert.strictEqual(await answer(200), 1);
  keydown(false, '=');
  keydown(true, 'a');
  assert.strictEqual(requests.length, 0);

  assert.strictEqual(wheel(false, -1), false);
  assert.strictEqual(requests.length, 0);
  assert.strictEqual(wheel(true, -1), true);
  assert.strictEqual(await answer(200), 1.2);
  assert.strictEqual(wheel(true, 1), true);
  assert.strictEqual(await answer(200), 1);

  // Kept between 0.2 and 10.
  for (let i = 0; i < 6; ++i) {
    keydown(true, '-');
    await answer(200);
  }
  keydown(true, '-');
  assert.strictEqual(await answer(200), 0.2);
  keydown(true, '0');
  await answer(200);
  for (let i = 0; i < 50; ++i) {
    keydown(true, '=');
    await answer(200);
  }
  keydown(true, '=');
  assert.strictEqual(await answer(200), 10);
}

(async () => {
  if (mode === 'subframe') {
    // A sub-frame gets nothing: its window may have been reached into by the parent page.
    const env = makeWindow(false);
    const added = Object.getOwnPropertyNames(env.win).filter((n) => !env.before.has(n));
    assert.deepStrictEqual(added, []);
    assert.strictEqual(env.win.__SHELL_IPC__, undefined);
    assert.strictEqual(env.win.print.name, 'nativePrint');
    assert.deepStrictEqual(Object.keys(env.listeners), []);
  } else {
    const env = makeWindow(true);
    await checkBridge(env);
    await checkPrint(env);
    if (mode === 'zoom') await checkZoom(env);
    else assert.deepStrictEqual(Object.keys(env.listeners), []);
  }
  console.log('ok');
})().catch((e) => {
  console.error(e);
  process.exit(1);
});
