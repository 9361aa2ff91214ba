"""The zoom keys in the application's window: Control with "-", "=", "+" and "0", and Control with
the mouse wheel, reach the panel page, and its zoom stays as it was. The keys and the wheel come
from xdotool; the page is read through WebKit's remote inspector."""

import re

from harness import x11
from harness.inspector import Inspector

PANEL = "https://panel.kovrem.test/"
PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Panel</title></head>
<body style="margin:0"><h1>Panel</h1><p>Yakınlaştırma</p></body></html>"""

# What a page zoom changes: CSS pixels per device pixel, the viewport in CSS pixels, the scale.
ZOOM = """({dpr: devicePixelRatio, width: innerWidth, height: innerHeight,
  scale: visualViewport.scale, viewportWidth: visualViewport.width})"""

# Records the zoom keys and Control-wheel turns that reach the page.
RECORD = """(() => {
  window.__seen = [];
  addEventListener("keydown", (e) => {
    if (e.ctrlKey && e.key !== "Control" && e.key !== "Shift") __seen.push(e.key);
  }, true);
  addEventListener("wheel", (e) => { if (e.ctrlKey) __seen.push(e.deltaY < 0 ? "wheel in" : "wheel out"); },
                   true);
})()"""

SEEN = ["-", "-", "=", "+", "0", "wheel in", "wheel in", "wheel out"]

# The same request the zoom keys send: the application refuses it.
ASK_ZOOM = """window.__SHELL_IPC__.invoke("plugin:webview|set_webview_zoom", {value: 2})
  .then(() => "accepted", (text) => String(text))"""


def test_zoom_keys_and_control_wheel_leave_the_zoom_unchanged(panel, start_app):
    panel.route("/", PAGE)
    app = start_app(env={"WEBKIT_INSPECTOR_HTTP_SERVER": "127.0.0.1:9501"})
    app.wait_log(rf"load finished: {re.escape(PANEL)}$")
    inspector = Inspector(9501)
    try:
        inspector.poll(f"location.href === {PANEL!r} && document.readyState === 'complete'")
        before = inspector.evaluate(ZOOM)
        inspector.evaluate(RECORD)

        window = app.window()
        window.key("ctrl+minus", "ctrl+minus", "ctrl+equal", "ctrl+plus", "ctrl+0")
        size = window.geometry()
        x11.run("xdotool", "mousemove", "--window", str(window.wid), str(size.width // 2), str(size.height // 2),
                "keydown", "ctrl", "click", "4", "click", "4", "click", "5", "keyup", "ctrl")

        # Every key and turn reached the page with Control held, so the zoom keys saw them too.
        assert inspector.poll(f"__seen.length >= {len(SEEN)} && __seen", timeout=10) == SEEN
        # The zoom keys' requests were refused; this one is answered after theirs.
        assert inspector.evaluate(ASK_ZOOM) == "Command plugin:webview|set_webview_zoom not allowed by ACL"
        assert inspector.evaluate(ZOOM) == before
    finally:
        inspector.close()
