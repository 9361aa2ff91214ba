"""The start page in the application: reaching the panel, the failed state with its countdown and
retries, the `devam` address, the reachability probe over several addresses, and which commands a
local and a remote page may call.

The start page's own state is read through WebKit's remote inspector (the application is started
with WEBKIT_INSPECTOR_HTTP_SERVER on a loopback port); panel pages report through the test panel."""

import itertools
import json
import re
import time
import urllib.parse

import pytest

from harness.inspector import Inspector
from harness.net import unresponsive
from harness.panel import DEFAULT_PAGE, REPORT_SCRIPT, PanelServer
from harness.wait import wait_until

HOST = "panel.kovrem.test"
PANEL = f"https://{HOST}/"
START_PAGE = "kovrem://localhost/index.html"
COUNTDOWN = re.compile(r"^(\d+) saniye sonra yeniden denenecek\.$")


_inspector_ports = itertools.count(9301)


@pytest.fixture
def start_inspected(start_app):
    """Starts the application with the inspector server; returns (app, Inspector)."""
    opened = []

    def start():
        port = next(_inspector_ports)
        app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
        inspector = Inspector(port)
        opened.append(inspector)
        return app, inspector

    yield start
    for inspector in opened:
        inspector.close()


# What the start page shows, in one read.
STATE = """(() => {
  const $ = (id) => document.getElementById(id);
  return {
    url: location.href,
    status: $("durum").textContent,
    dot: !!$("durum").querySelector(".isik"),
    errorShown: !$("hata").hidden && $("hata").getBoundingClientRect().height > 0,
    errorText: $("hata").querySelector("p").textContent,
    host: $("adres").textContent,
    countdown: $("sayac").textContent,
    badgeShown: !$("deneme").hidden,
  };
})()"""


def wait_failed(inspector, timeout=15):
    return inspector.poll(f"(s => s.status === 'Bağlantı kurulamadı' && s.countdown && s)({STATE})", timeout)


def countdown_value(state):
    found = COUNTDOWN.match(state["countdown"])
    assert found, state["countdown"]
    return int(found.group(1))


# --- reaching the panel ---

def test_start_page_replaces_itself_with_the_panel(panel, start_app):
    panel.route("/", f"""<!doctype html><title>Panel</title>{REPORT_SCRIPT}
        <script>__report({{url: location.href, history: history.length}});</script>""")
    app = start_app()

    app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
    assert panel.wait_request("/").header("Host") == HOST
    app.wait_log(rf"load finished: {re.escape(PANEL)}$")
    # The start page does not stay behind in the history.
    assert panel.wait_report()["history"] == 1
    assert panel.reports[0]["url"] == PANEL


# --- the failed state ---

def test_unreachable_panel_shows_the_error_counts_down_and_retries_after_15_s(start_inspected):
    # Nothing listens on the panel's port yet: every connection is refused at once.
    app, inspector = start_inspected()
    state = wait_failed(inspector)
    seen_at = time.monotonic()

    assert state["url"] == START_PAGE
    assert not state["dot"]
    assert state["errorShown"]
    assert state["host"] == HOST
    assert state["errorText"] == f"İnternet bağlantısı yok ya da {HOST} adresine şu an ulaşılamıyor."
    assert not state["badgeShown"]
    left = countdown_value(state)
    assert 10 <= left <= 15
    # The next try is due when the countdown, at `left` now, has run out.
    due = seen_at + left

    # The panel comes up during the countdown; the next try comes only when the countdown ends.
    panel = PanelServer()
    panel.route("/", DEFAULT_PAGE)
    panel.start()
    try:
        seen = [state["countdown"]]
        while not panel.requests_to("/"):
            assert time.monotonic() < due + 5, f"no second try; countdown texts: {seen}"
            try:
                state = inspector.evaluate(STATE, timeout=1)
            except (TimeoutError, AssertionError):
                state = None  # the page is being replaced
            if state and state["url"] == START_PAGE and seen[-1] != state["countdown"]:
                seen.append(state["countdown"])
            time.sleep(0.2)
        retried_at = panel.requests_to("/")[0].time
    finally:
        panel.stop()

    assert all(COUNTDOWN.match(text) for text in seen), seen
    values = [int(COUNTDOWN.match(text).group(1)) for text in seen]
    assert values == sorted(values, reverse=True) and values[-1] <= 2, seen
    assert due - 1.5 <= retried_at <= due + 3
    app.wait_log(rf"load finished: {re.escape(PANEL)}$")


def test_retry_button_tries_at_once(start_inspected):
    app, inspector = start_inspected()
    wait_failed(inspector)
    panel = PanelServer()
    panel.route("/", DEFAULT_PAGE)
    panel.start()
    try:
        # Where the button is on the screen: the web view fills the window below the menu bar.
        x, y, view_height = inspector.evaluate("""(() => {
            const r = document.getElementById("tekrar").getBoundingClientRect();
            return [r.left + r.width / 2, r.top + r.height / 2, innerHeight];
        })()""")
        window = app.window("Kovrem")
        offset = window.geometry().height - view_height
        state = inspector.evaluate(STATE)
        assert countdown_value(state) >= 10
        window.click(round(x), round(offset + y))
        # Far sooner than the countdown's end.
        panel.wait_request("/", timeout=5)
        app.wait_log(rf"load finished: {re.escape(PANEL)}$")
    finally:
        panel.stop()


# --- the return address `devam` ---

@pytest.mark.parametrize("devam, opened", [
    (f"{PANEL}siparisler/12?sekme=%C3%B6deme&s=2", "/siparisler/12?sekme=%C3%B6deme&s=2"),
    ("", "/"),
    ("https://baska.kovrem.test/siparisler", "/"),
    (f"http://{HOST}/siparisler", "/"),
    ("https://Panel.kovrem.test/siparisler", "/"),
    (f"HTTPS://{HOST}/siparisler", "/"),
    (f"{PANEL[:-1]}:443/siparisler", "/"),
], ids=["panel-page", "empty", "other-host", "other-scheme", "host-letter-case",
        "scheme-letter-case", "explicit-port"])
def test_devam_is_opened_only_under_the_panel_address(panel, start_inspected, devam, opened):
    # Only the application's own navigations and the start page itself reach the start page (a
    # remote page may not load it). With the panel down the start page stays; it then loads itself
    # with `devam`, as a reload does, and the panel comes up.
    back = f"{START_PAGE}?devam={urllib.parse.quote(devam, safe='')}"
    panel.stop()
    route = urllib.parse.urlsplit(opened).path
    if route != "/":
        panel.route(route, DEFAULT_PAGE)
    app, inspector = start_inspected()
    wait_failed(inspector)
    # Later than the answer to this evaluation, which the navigation would otherwise cut off.
    inspector.evaluate(f"void setTimeout(() => {{ location.href = {json.dumps(back)}; }}, 500)")
    app.wait_log(rf"load finished: {re.escape(back)}$")
    panel.start()
    # A try still running ignores the click; the retry after it comes within 15 s.
    inspector.poll(f"location.href === {json.dumps(back)} && (document.getElementById('tekrar').click(), true)")
    request = panel.wait_request(route, timeout=25)
    assert request.path == opened
    assert panel.request_lines() == [f"GET {opened}"]


# --- the reachability probe ---

def test_probe_moves_on_to_the_next_address_after_6_s(start_inspected, hosts):
    # 127.0.0.1 comes first in the resolver's order; it takes connections in but never completes one.
    hosts.set([(HOST, "127.0.0.1"), (HOST, "127.0.0.2")])
    panel = PanelServer(host="127.0.0.2")
    panel.route("/", DEFAULT_PAGE)
    panel.start()
    try:
        with unresponsive("127.0.0.1", 443):
            app, inspector = start_inspected()
            app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
            started = time.monotonic()
            # While the first address is tried the page says it is connecting.
            state = inspector.evaluate(STATE)
            assert (state["status"], state["dot"], state["errorShown"]) == ("Bağlanılıyor…", True, False)

            panel.wait_request("/", timeout=20)
            # The probe's own connection: opened and closed without a handshake.
            probe = wait_until(lambda: [c for c in panel.connections if not c.tls], 5,
                               "the probe's connection")[0]
            assert probe.time - started >= 4.5
            app.wait_log(rf"load finished: {re.escape(PANEL)}$")
    finally:
        panel.stop()



def test_reloads_during_a_swallowed_probe_leave_the_last_one_its_own_bound(start_inspected, hosts):
    # The panel's only address swallows connections; each reload abandons a probe that still hangs.
    hosts.set([(HOST, "127.0.0.1")])
    with unresponsive("127.0.0.1", 443):
        app, inspector = start_inspected()
        app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
        window = app.window()
        for _ in range(10):
            mark = app.mark()
            window.key("ctrl+r")
            reloaded = time.monotonic()
            app.wait_log(rf"load finished: {re.escape(START_PAGE)}", after=mark)
            time.sleep(0.3)
        # The page on screen tries its one address for 6 s and then shows the failure, whatever
        # was abandoned before it.
        state = wait_failed(inspector, timeout=20)
        took = time.monotonic() - reloaded
        assert state["url"].startswith(START_PAGE)
        assert took <= 6 + 1.5, f"the failure came {took:.1f} s after the last reload"


# --- commands from a local and from a remote page ---

CALLS = """(async () => {
  const results = {};
  for (const name of NAMES) {
    try {
      results[name] = {answer: await window.__SHELL_IPC__.invoke(name)};
    } catch (e) {
      results[name] = {refused: String(e && e.message !== undefined ? e.message : e)};
    }
  }
  return results;
})()"""


def test_start_page_commands(start_inspected):
    app, inspector = start_inspected()
    wait_failed(inspector)  # the panel is down, so the start page stays
    names = ["panel_adresi", "panel_ulasilabilir", "plugin:window|title", "plugin:tray|new",
             "yok_boyle", "plugin:opener|open_url", "plugin:webview|set_webview_zoom"]
    results = inspector.evaluate(CALLS.replace("NAMES", json.dumps(names)))
    assert results == {
        "panel_adresi": {"answer": PANEL},
        "panel_ulasilabilir": {"answer": False},
        "plugin:window|title": {"answer": "Kovrem"},
        "plugin:tray|new": {"refused": "plugin tray not found"},
        "yok_boyle": {"refused": "Command yok_boyle not found"},
        "plugin:opener|open_url": {"refused": "Command plugin:opener|open_url not allowed by ACL"},
        "plugin:webview|set_webview_zoom":
            {"refused": "Command plugin:webview|set_webview_zoom not allowed by ACL"},
    }


def test_panel_page_may_call_no_command(panel, start_app):
    names = ["panel_adresi", "panel_ulasilabilir", "plugin:window|title", "plugin:app|version"]
    panel.route("/", f"""<!doctype html><title>Panel</title>{REPORT_SCRIPT}
        <script>{CALLS.replace("NAMES", json.dumps(names))}.then(r => __report({{calls: r}}));</script>""")
    start_app()
    calls = panel.wait_report(lambda r: "calls" in r)["calls"]
    assert calls == {name: {"refused": f"Command {name} not allowed by ACL"} for name in names}
