"""A hostile panel page against the page-side bridge and the command gate: it tries to read the
request key, to frame the start page and to exhaust the application's memory with large IPC
requests. The page is driven through WebKit's remote inspector."""

import itertools
import json
import re
import time

import pytest

from harness.inspector import Inspector
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

PANEL = "https://panel.kovrem.test/"
START_PAGE = "kovrem://localhost/index.html"
PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>
{REPORT_SCRIPT}</head><body><h1>Panel</h1></body></html>"""
REFUSED = "Command panel_adresi not allowed by ACL"

_inspector_ports = itertools.count(9501)


@pytest.fixture
def on_panel(panel, start_app):
    """The application on the panel page, with the inspector attached to it."""
    panel.route("/", PAGE)
    port = next(_inspector_ports)
    app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
    inspector = Inspector(port)
    inspector.poll(f"location.href === {PANEL!r} && document.readyState === 'complete'", 20)
    yield app, inspector
    inspector.close()


# Page code run after the bridge: getters on Object.prototype for every member of the fetch
# options and for the iterator, and patched Request and Headers prototypes. Each records what it
# can read of the object it is called on. Then the page calls the bridge; the request must still
# carry the key (a request with another key would never be answered), and nothing recorded may
# hold it.
KEY_ATTACK = """(async () => {
  const seen = [];
  const look = (where, object) => {
    let text;
    try { text = JSON.stringify(object); } catch (e) { text = String(e); }
    let key;
    try { key = object && object.headers && object.headers["Shell-Invoke-Key"]; } catch (e) {}
    seen.push({where, text: String(text), key: key === undefined ? null : String(key)});
  };
  const members = ["body", "cache", "credentials", "headers", "integrity", "keepalive", "method", "mode",
                   "priority", "redirect", "referrer", "referrerPolicy", "signal", "window", "duplex"];
  let busy = false;
  const getter = (name) => function () {
    if (!busy) { busy = true; look("Object.prototype." + String(name), this); busy = false; }
    return undefined;
  };
  for (const name of members)
    Object.defineProperty(Object.prototype, name, {configurable: true, get: getter(name)});
  Object.defineProperty(Object.prototype, Symbol.iterator, {configurable: true, get: getter("@@iterator")});
  for (const [proto, name] of [[Headers.prototype, "Headers"], [Request.prototype, "Request"]]) {
    for (const method of Object.getOwnPropertyNames(proto)) {
      const d = Object.getOwnPropertyDescriptor(proto, method);
      if (method === "constructor" || typeof d.value !== "function") continue;
      const original = d.value;
      proto[method] = function (...args) { look(name + "." + method, args); return original.apply(this, args); };
    }
  }
  // The same getters see the options of an ordinary call made with an object literal.
  new Request("/kontrol", {method: "POST", headers: {"X-Kontrol": "gizli"}});
  const control = seen.filter((s) => /gizli/.test(s.text)).length;
  seen.length = 0;
  let outcome;
  try {
    outcome = {answer: await Promise.race([window.__SHELL_IPC__.invoke("panel_adresi", {a: 1}),
                                           new Promise((r) => setTimeout(() => r("no answer"), 5000))])};
  } catch (e) {
    outcome = {refused: String(e)};
  }
  for (const name of members.concat([Symbol.iterator])) delete Object.prototype[name];
  const leaked = seen.filter((s) => s.key !== null || /Shell-Invoke-Key/i.test(s.text) || /[0-9a-f]{32}/.test(s.text));
  return {outcome, leaked, control};
})()"""


def test_page_code_cannot_read_the_request_key(on_panel):
    _app, inspector = on_panel
    result = inspector.evaluate(KEY_ATTACK, timeout=15)
    assert result["outcome"] == {"refused": REFUSED}
    assert result["leaked"] == []
    # The attack works where the options are ordinary objects: the browser reads them through the
    # page's getters.
    assert result["control"] > 0


def bridge_key(start_app, port):
    """The request key that the start page's bridge sends, as the inspector sees the request."""
    app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
    inspector = Inspector(port)
    try:
        inspector.poll(f"location.href === {START_PAGE!r} && document.readyState === 'complete'", 20)
        inspector.enable("Network")
        inspector.evaluate('window.__SHELL_IPC__.invoke("panel_adresi")')
        sent = [e["request"] for e in inspector.events("Network.requestWillBeSent")
                if e["request"]["url"] == "ipc://localhost/panel_adresi"]
        assert sent, inspector.events("Network.requestWillBeSent")
        return {name.lower(): value for name, value in sent[-1]["headers"].items()}["shell-invoke-key"]
    finally:
        inspector.close()
        app.stop()


def test_each_start_has_a_new_request_key(start_app):
    # The panel is down, so the start page stays.
    keys = [bridge_key(start_app, next(_inspector_ports)) for _ in range(2)]
    assert all(re.fullmatch(r"[0-9a-f]{32}", key) for key in keys), keys
    assert keys[0] != keys[1]


# Same-origin frames whose windows the parent touches before and while they load: a fetch put in
# place early must never get the key.
FRAME_ATTACK = """(async () => {
  const leaked = [];
  const fake = (frame) => (url, init) => {
    let text;
    try { text = JSON.stringify(init); } catch (e) { text = String(e); }
    if (/Shell-Invoke-Key/i.test(text)) leaked.push(frame + ": " + text);
    return new Promise(() => {});
  };
  const frames = {};
  // 1. Replaced on the frame's first, empty document, which document.open() then rewrites.
  const a = document.createElement("iframe");
  document.body.appendChild(a);
  a.contentWindow.fetch = fake("open");
  a.contentDocument.open();
  a.contentDocument.write("<p>geçici</p>");
  a.contentDocument.close();
  frames.open = a;
  // 2. Replaced again and again while the frame loads a panel page.
  const b = document.createElement("iframe");
  b.src = "/cerceve";
  let stop = false;
  const keep = () => { try { b.contentWindow.fetch = fake("load"); } catch (e) {} if (!stop) setTimeout(keep, 0); };
  document.body.appendChild(b);
  keep();
  await new Promise((r) => b.addEventListener("load", r));
  stop = true;
  frames.load = b;
  const bridges = {};
  for (const [name, frame] of Object.entries(frames)) {
    const ipc = frame.contentWindow.__SHELL_IPC__;
    bridges[name] = !!ipc;
    if (ipc) ipc.invoke("panel_adresi").catch(() => {});
  }
  await new Promise((r) => setTimeout(r, 500));
  return {bridges, leaked};
})()"""


def test_a_frame_whose_fetch_was_replaced_early_keeps_the_key(panel, on_panel):
    panel.route("/cerceve", "<!doctype html><p>Çerçeve</p>")
    _app, inspector = on_panel
    result = inspector.evaluate(FRAME_ATTACK, timeout=20)
    assert result["leaked"] == [], result


def probes(panel):
    """Connections to the panel that ended before a TLS handshake: the reachability probes."""
    return [c for c in panel.connections if not c.tls]


def test_a_remote_page_cannot_frame_the_start_page(panel, on_panel):
    panel.route("/cerceve", "<!doctype html><p>Çerçeve</p>")
    app, inspector = on_panel
    # The start page's own probe before it opened the panel.
    wait_until(lambda: len(probes(panel)) >= 1, 10, "the start page's probe")
    time.sleep(1)
    before, pages_before = len(probes(panel)), len(panel.requests_to("/"))
    mark = app.mark()
    # Three framed start pages, then a panel frame as the control: the frames are handled in order,
    # so by the time the control has loaded, a framed start page would have loaded too.
    frames = inspector.evaluate("""(async () => {
      const loads = [];
      for (const devam of ["", "?devam=https%3A%2F%2Fpanel.kovrem.test%2Fx", "?devam=1"]) {
        const f = document.createElement("iframe");
        f.src = "kovrem://localhost/index.html" + devam;
        loads.push(new Promise((r) => { f.onload = () => r("load"); f.onerror = () => r("error"); }));
        document.body.appendChild(f);
      }
      const control = document.createElement("iframe");
      control.src = "/cerceve";
      const controlLoaded = new Promise((r) => { control.onload = () => r("load"); });
      document.body.appendChild(control);
      const settled = loads.map((p) => Promise.race([p, controlLoaded.then(() => "none")]));
      return {control: await controlLoaded, frames: await Promise.all(settled)};
    })()""", timeout=20)
    assert frames == {"control": "load", "frames": ["none", "none", "none"]}
    assert not app.find_log(r"load finished: kovrem:", after=mark)

    # The application's own reload still goes through the start page, as the top document, and
    # probes once: a framed start page that probed late would be counted here as well.
    window = app.window()
    window.key("ctrl+r")
    app.wait_log(rf"load finished: {re.escape(START_PAGE)}\?devam=", after=mark)
    app.wait_log(rf"load finished: {re.escape(PANEL)}$", after=mark)
    assert len(probes(panel)) == before + 1
    assert len(panel.requests_to("/")) == pages_before + 1


BIG_REQUEST = """(async () => {
  const send = async (headers, size) => {
    const body = new Uint8Array(size);
    body.fill(32);
    try {
      const answer = await Promise.race([
        fetch("ipc://localhost/panel_adresi", {method: "POST", headers, body}),
        new Promise((r) => setTimeout(() => r(null), 20000))]);
      return answer ? {status: answer.status, text: await answer.text()} : "no answer";
    } catch (e) {
      return {failed: String(e)};
    }
  };
  return [await send(HEADERS_1, SIZE), await send(HEADERS_2, SIZE)];
})()"""


def rss_mib(pid):
    with open(f"/proc/{pid}/status") as status:
        return int(re.search(r"^VmRSS:\s+(\d+) kB", status.read(), re.M).group(1)) / 1024


INVOKE = """window.__SHELL_IPC__.invoke("panel_adresi", {a: "x".repeat(SIZE)})
    .then((v) => ({answer: v}), (e) => ({refused: String(e)}))"""


def test_an_ipc_body_over_1_mib_gets_the_error_text(on_panel):
    _app, inspector = on_panel
    # Within the cap the gate decides as always; over it the body is malformed input.
    assert inspector.evaluate(INVOKE.replace("SIZE", str(1000 << 10))) == {"refused": REFUSED}
    assert inspector.evaluate(INVOKE.replace("SIZE", str(2 << 20)), timeout=30) == \
        {"refused": "IPC request body is larger than 1 MiB"}


def test_large_bodies_with_another_key_or_none_do_not_stay_in_memory(on_panel):
    app, inspector = on_panel
    time.sleep(2)
    before = rss_mib(app.pid)
    size = 300 << 20
    script = (BIG_REQUEST.replace("SIZE", str(size))
              .replace("HEADERS_1", json.dumps({"Content-Type": "application/json", "Shell-Invoke-Key": "0" * 32}))
              .replace("HEADERS_2", json.dumps({"Content-Type": "application/json"})))
    answers = inspector.evaluate(script, timeout=60)
    assert answers == [{"status": 400, "text": "IPC request body is larger than 1 MiB"},
                       {"status": 400, "text": "IPC request has no Shell-Invoke-Key header"}]
    wait_until(lambda: rss_mib(app.pid) <= before + 100, 20,
               lambda: f"the UI process back within 100 MiB of {before:.0f} MiB, it holds {rss_mib(app.pid):.0f} MiB")


# Requests that the gate would drop for their key, sent without waiting: each one's headers and
# body stay in the UI process for as long as it is unanswered.
FLOOD = """(async () => {
  const headers = HEADERS;
  if (FILL) headers["X-Fill"] = "a".repeat(FILL);
  const body = SIZE ? new Uint8Array(SIZE).fill(32) : "{}";
  const outcomes = [];
  window.__flood = outcomes;
  const calls = [];
  for (let i = 0; i < COUNT; i++)
    calls.push(fetch("ipc://localhost/panel_adresi", {method: "POST", headers, body})
      .then(async (a) => outcomes.push({status: a.status, text: await a.text()}),
            (e) => outcomes.push({failed: String(e)})));
  return true;
})()"""
WRONG_KEY = {"Content-Type": "application/json", "Shell-Invoke-Key": "0" * 32}
UNANSWERED_AT_MOST = 64


def flood(inspector, count, size=0, fill=0):
    script = (FLOOD.replace("HEADERS", json.dumps(WRONG_KEY)).replace("SIZE", str(size))
              .replace("FILL", str(fill)).replace("COUNT", str(count)))
    inspector.evaluate(script, timeout=60)


def test_a_flood_of_requests_with_another_key_stays_in_fixed_memory(on_panel):
    app, inspector = on_panel
    time.sleep(2)
    before = rss_mib(app.pid)
    margin = 100  # 64 unanswered bodies of 1 MB stay by design

    def within_margin():
        return rss_mib(app.pid) <= before + margin

    def held():
        return f"the UI process holds {rss_mib(app.pid):.0f} MiB, it began at {before:.0f} MiB"

    # Headers of 8 MiB each: every request gets the error answer, whatever its key.
    flood(inspector, 60, fill=8 << 20)
    outcomes = inspector.poll("window.__flood.length === 60 && window.__flood", 60)
    assert all(o == {"status": 400, "text": "IPC request headers are larger than 64 KiB"} for o in outcomes), \
        outcomes[:3]
    wait_until(within_margin, 20, held)

    # Bodies of 1 MB each, within the cap: the newest stay unanswered, as a single such call does;
    # the older ones end as a failed load that says nothing of the key.
    count = 400
    flood(inspector, count, size=1_000_000)
    ended = count - UNANSWERED_AT_MOST
    outcomes = inspector.poll(f"window.__flood.length >= {ended} && window.__flood", 90)
    assert all("failed" in o and not re.search(r"key|anahtar", o["failed"], re.I) for o in outcomes), outcomes[:3]
    wait_until(within_margin, 20, held)

    # An ordinary refusal still comes with its exact text, and the newest requests are still open.
    assert inspector.evaluate(BIG_REQUEST.replace("HEADERS_1", json.dumps({"Content-Type": "application/json"}))
                              .replace("HEADERS_2", json.dumps({"Content-Type": "application/json"}))
                              .replace("SIZE", "2")) == \
        [{"status": 400, "text": "IPC request has no Shell-Invoke-Key header"}] * 2
    assert inspector.evaluate("window.__flood.length") == ended
