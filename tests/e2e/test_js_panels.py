"""JavaScript alert, confirm and prompt in the panel get native panels with Turkish buttons, and a
frame's own print request opens the print dialog on the main window. One application start: the
panel page walks through its steps, reporting each result to the test panel."""

import re
import subprocess

import pytest

from harness import x11
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

PANEL_LOADED = r"shell: load finished: https://panel\.kovrem\.test/"

# Each step runs after the previous one's report has reached the server.
PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>{REPORT_SCRIPT}</head>
<body><h1>Panel</h1><script>
var steps = [
  ['alert', function () {{ return alert('Kayıt silindi') === undefined; }}],
  ['confirm-tamam', function () {{ return confirm('Silinsin mi?'); }}],
  ['confirm-vazgec', function () {{ return confirm('Emin misiniz?'); }}],
  ['prompt-typed', function () {{ return prompt('Adınız?', 'varsayılan'); }}],
  ['prompt-empty', function () {{ return prompt('Not?'); }}],
  ['prompt-cancel', function () {{ return prompt('Kod?', 'abc'); }}],
  ['iframe-print', function () {{
    var frame = document.createElement('iframe');
    frame.srcdoc = '<p>Fatura</p>';
    frame.onload = function () {{ frame.contentWindow.print(); }};
    document.body.appendChild(frame);
    return true;
  }}]
];
var next = function (i) {{
  if (i >= steps.length) return;
  var value = steps[i][1]();
  __report({{step: steps[i][0], value: value}}).then(function () {{ setTimeout(function () {{ next(i + 1); }}, 0); }});
}};
window.addEventListener('load', function () {{ setTimeout(function () {{ next(0); }}, 0); }});
</script></body></html>"""


def visible_windows(app):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                         capture_output=True, text=True).stdout.split()
    return [int(w) for w in ids]


def dialog_of(app, main):
    """The application's visible top-level window other than the main window."""
    def find():
        return next((x11.Window(w) for w in visible_windows(app) if w != main.wid), None)
    return wait_until(find, 15, "a dialog window of the application")


def answer(app, main, shown, keys, text=None):
    """Waits for the alert with that log text, then answers it with the keys (typing text first)."""
    mark = app.mark()
    app.wait_log(re.escape(f"shell: alert shown: {shown}"))
    dialog = dialog_of(app, main)
    if text is not None:
        dialog.type(text)
    dialog.key(*keys)
    app.wait_log(r"shell: alert answered: -?\d+", after=mark)
    wait_until(lambda: dialog.wid not in visible_windows(app), 10, "the alert to close")


def test_panels_and_frame_print(panel, start_app):
    panel.route("/", PAGE)
    app = start_app()
    added = [app.wait_log(rf"dunro_kovrem_lib::mac: WebKit eki {re.escape(sel)}: true")
             for sel in ("webView:runJavaScriptAlertPanelWithMessage:initiatedByFrame:completionHandler:",
                         "webView:runJavaScriptConfirmPanelWithMessage:initiatedByFrame:completionHandler:",
                         "webView:runJavaScriptTextInputPanelWithPrompt:defaultText:initiatedByFrame:"
                         "completionHandler:",
                         "_webView:printFrame:",
                         "_webView:printFrame:pdfFirstPageSize:completionHandler:")]
    assert [m.start() for m in added] == sorted(m.start() for m in added)
    app.wait_log(r"dunro_kovrem_lib::mac: dosya seçme paneli: (true|false)")
    main = app.window()
    app.wait_log(PANEL_LOADED, timeout=30)

    # Alert: only "Tamam"; the page goes on once it is closed.
    answer(app, main, '"Kayıt silindi" [Tamam]', ["Return"])
    assert panel.wait_report({"step": "alert"})["value"] is True

    # Confirm: "Tamam" (the default) gives true, "Vazgeç" false.
    answer(app, main, '"Silinsin mi?" [Tamam|Vazgeç]', ["Return"])
    assert panel.wait_report({"step": "confirm-tamam"})["value"] is True
    answer(app, main, '"Emin misiniz?" [Tamam|Vazgeç]', ["shift+Tab", "space"])
    assert panel.wait_report({"step": "confirm-vazgec"})["value"] is False

    # Prompt: the typed text replaces the default; an untouched empty field gives "", and
    # "Vazgeç" gives null whatever was typed.
    answer(app, main, '"Adınız?" [Tamam|Vazgeç]', ["Return"], text="Ayse 42")
    assert panel.wait_report({"step": "prompt-typed"})["value"] == "Ayse 42"
    answer(app, main, '"Not?" [Tamam|Vazgeç]', ["Return"])
    assert panel.wait_report({"step": "prompt-empty"})["value"] == ""
    answer(app, main, '"Kod?" [Tamam|Vazgeç]', ["Escape"], text="xyz")
    assert panel.wait_report({"step": "prompt-cancel"})["value"] is None

    # A frame's print(): the delegate's frame print, the whole view, the print dialog on the window.
    panel.wait_report({"step": "iframe-print"})
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: WebKit _webView:printFrame:pdfFirstPageSize:"
                 r"completionHandler: çağırdı")
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: webview=true çerçeve=true")
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: çerçeve SPI=false işlem=true")
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: pencere=true görünür=true")
    app.wait_log(r"shell: print dialog shown")
    dialog = dialog_of(app, main)
    dialog.key("Escape")
    app.wait_log(r"shell: print dialog closed: cancel")
    assert app.returncode is None
