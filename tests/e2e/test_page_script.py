"""The page script in the application's window and the requests that the panel page sends through
the document title: full screen, print, reload, update check, unknown requests, the notice box and
the offline banner. One application start; the page is driven through WebKit's remote inspector."""

import itertools
import re
import subprocess

import pytest

from harness import x11
from harness.inspector import Inspector
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

PANEL = "https://panel.kovrem.test/"
START_PAGE = "kovrem://localhost/index.html"
# Bars, quotes and a backslash: the restored title must come back exactly.
OLD_TITLE = 'Sipariş | "Panel" \\ Kovrem'
PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>{OLD_TITLE}</title>
{REPORT_SCRIPT}</head><body><h1>Panel</h1></body></html>"""

STATE = """(() => {
  const m = window.__DUNRO_KOVREM_MASAUSTU__;
  return {
    url: location.href,
    keys: m ? Object.keys(m) : null,
    surum: m && m.surum,
    istekler: m && m.istekler,
    bildir: typeof window.__kovremBildir,
    shellPrint: String(window.print).includes("__SHELL_IPC__"),
  };
})()"""

BOX = """((id) => {
  const box = document.getElementById(id);
  if (!box) return null;
  const r = box.getBoundingClientRect();
  return {text: box.textContent, shown: !box.hidden && r.height > 0, top: Math.round(r.top),
          bottom: Math.round(innerHeight - r.bottom), background: getComputedStyle(box).backgroundColor};
})"""

# The network as the page sees it, and the event that says it changed.
GO = """(() => {
  Object.defineProperty(navigator, "onLine", {configurable: true, get: () => STATE});
  dispatchEvent(new Event("EVENT"));
})()"""

LOG = r"^\[(?:info|warning)\] dunro_kovrem_lib: "

_inspector_ports = itertools.count(9401)


def iste(inspector, istek):
    inspector.evaluate(f"window.__DUNRO_KOVREM_MASAUSTU__.iste({istek})")


def wait_title(inspector, title):
    inspector.poll(f"document.title === {title!r}")


def print_dialogs():
    found = []
    for name in ("Print", "Yazdır"):
        found += subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{name}$"],
                                capture_output=True, text=True).stdout.split()
    return [x11.Window(int(w)) for w in found]


def close_print_dialog():
    dialog = wait_until(lambda: (print_dialogs() or [None])[0], 15, "the print dialog")
    dialog.key("Escape")
    wait_until(lambda: not print_dialogs(), 10, "the print dialog to close")


@pytest.fixture
def inspected(panel, start_app):
    # The panel is down at start, so the start page stays in the window.
    panel.stop()
    panel.route("/", PAGE)
    port = next(_inspector_ports)
    app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": f"127.0.0.1:{port}"})
    inspector = Inspector(port)
    yield app, inspector
    inspector.close()


def test_page_script_and_title_requests(panel, inspected):
    app, inspector = inspected
    window = app.window()

    # --- the start page: only the marker, the shell's print left in place ---
    state = inspector.poll(f"(s => s.url === {START_PAGE!r} && s.keys && s)({STATE})")
    assert (state["keys"], state["surum"], state["bildir"], state["shellPrint"]) == \
        (["surum"], "0.1.1", "undefined", True)

    # The panel comes up; the start page's retry button moves the window over.
    panel.start()
    inspector.evaluate('document.getElementById("tekrar").click()')
    app.wait_log(rf"load finished: {re.escape(PANEL)}$")
    state = inspector.poll(f"(s => s.url === {PANEL!r} && s.keys && s)({STATE})")
    assert state == {"url": PANEL, "keys": ["surum", "istekler", "iste"], "surum": "0.1.1",
                     "istekler": ["yazdir", "tam-ekran", "yenile", "guncelleme"], "bildir": "function",
                     "shellPrint": False}

    # --- full screen: from iste, from a title the page sets itself, from F11 ---
    iste(inspector, "'tam-ekran'")
    wait_until(window.is_fullscreen, 10, "full screen")
    wait_title(inspector, OLD_TITLE)
    assert window.title() == "Kovrem"

    # No bars: the request is still served, and the old title is the empty one.
    inspector.evaluate("document.title = 'KOVREM-KABUK:tam-ekran'")
    wait_until(lambda: not window.is_fullscreen(), 10, "full screen to end")
    wait_title(inspector, "")
    inspector.evaluate(f"document.title = {OLD_TITLE!r}")

    window.key("F11")
    wait_until(window.is_fullscreen, 10, "full screen after F11")
    window.key("shift+F11")
    wait_until(lambda: not window.is_fullscreen(), 10, "full screen to end after F11")
    wait_title(inspector, OLD_TITLE)

    # --- unknown requests: the title comes back, a warn record, nothing else ---
    mark = app.mark()
    iste(inspector, "'Yazdir'")
    iste(inspector, "5")
    app.wait_log(r"^\[warning\] dunro_kovrem_lib: bilinmeyen kabuk isteği: Yazdir$", after=mark)
    app.wait_log(r"^\[warning\] dunro_kovrem_lib: bilinmeyen kabuk isteği: 5$", after=mark)
    wait_title(inspector, OLD_TITLE)
    assert not window.is_fullscreen() and not print_dialogs()

    # --- the notice box and the offline banner ---
    inspector.evaluate("__kovremBildir('Dosya indirildi: rapor.pdf', true)")
    notice = inspector.evaluate(f"{BOX}('kovrem-masaustu-bildirim')")
    assert notice == {"text": "Dosya indirildi: rapor.pdf", "shown": True, "top": notice["top"], "bottom": 20,
                      "background": "rgb(20, 33, 61)"}
    inspector.evaluate(GO.replace("STATE", "false").replace("EVENT", "offline"))
    banner = inspector.evaluate(f"{BOX}('kovrem-masaustu-baglanti')")
    assert banner == {"text": "İnternet bağlantısı koptu. Bağlantı gelince devam edebilirsiniz; kaydedilmemiş "
                              "bir işlem varsa yeniden deneyin.",
                      "shown": True, "top": 12, "bottom": banner["bottom"], "background": "rgb(138, 100, 0)"}
    inspector.evaluate(GO.replace("STATE", "true").replace("EVENT", "online"))
    assert inspector.evaluate(f"{BOX}('kovrem-masaustu-baglanti')")["shown"] is False

    # --- print: iste("yazdir") and window.print() both open the print dialog ---
    for call in ("window.__DUNRO_KOVREM_MASAUSTU__.iste('yazdir')", "window.print()"):
        mark = app.mark()
        inspector.evaluate(call)
        app.wait_log(rf"{LOG}yazdırma isteği: panel sayfası$", after=mark)
        close_print_dialog()
        wait_title(inspector, OLD_TITLE)

    # --- update check: started on request ---
    mark = app.mark()
    iste(inspector, "'guncelleme'")
    app.wait_log(rf"{LOG}güncelleme denetimi isteği: panel sayfası$", after=mark)

    # --- reload: through the start page back to the panel ---
    loads = len(panel.requests_to("/"))
    mark = app.mark()
    # Sent from a timer: the page goes away before the inspector's evaluation could answer.
    inspector.evaluate("setTimeout(() => window.__DUNRO_KOVREM_MASAUSTU__.iste('yenile'), 50)")
    app.wait_log(rf"{LOG}yenileme isteği: panel sayfası$", after=mark)
    app.wait_log(rf"load finished: {re.escape(START_PAGE)}\?devam=", after=mark)
    panel.wait_request("/", count=loads + 1)
    app.wait_log(rf"load finished: {re.escape(PANEL)}$", after=mark)
    assert not app.find_log(r"^\[warning\] dunro_kovrem_lib: yazdırma paneli", after=0)
