"""JavaScript alert, confirm and prompt in the panel get native panels with Turkish buttons that
belong to the main window; the panel's print and a frame's own print go through the print dialog
with shared settings. One application start: the panel page walks through its steps, reporting
each result to the test panel; what the dialogs show is read from the accessibility tree."""

import re
import subprocess

from harness import atspi, x11
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

PANEL_LOADED = r"shell: load finished: https://panel\.kovrem\.test/"
INVOICE = "Fatura No 2024-117"
PANEL_TEXT = "Sipariş listesi"

# Each step runs after the previous one's report has reached the server; a step named in GATED
# waits until the test serves /go/<step>.
PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>{REPORT_SCRIPT}
<style>body, h1 {{ margin: 0 }}</style></head>
<body><h1>{PANEL_TEXT}</h1>
<iframe id="invoice" style="display:none" srcdoc="<h1>{INVOICE}</h1><p>Toplam: 1.250,00 TL</p>"></iframe>
<script>
var steps = [
  ['alert', function () {{ return alert('Kayıt silindi') === undefined; }}],
  ['confirm-tamam', function () {{ return confirm('Silinsin mi?'); }}],
  ['confirm-vazgec', function () {{ return confirm('Emin misiniz?'); }}],
  ['prompt-typed', function () {{ return prompt('Adınız?', 'varsayılan'); }}],
  ['prompt-default', function () {{ return prompt('Şube?', 'Merkez'); }}],
  ['prompt-empty', function () {{ return prompt('Not?'); }}],
  ['prompt-cancel', function () {{ return prompt('Kod?', 'abc'); }}],
  ['prompt-escape', function () {{ return prompt('Parola?', 'gizli'); }}],
  ['main-print', function () {{
    window.print();
    // Asked again while the dialog is open: the window still answers, and no second dialog.
    setTimeout(function () {{ window.print(); }}, 1000);
    return true;
  }}],
  ['iframe-print', function () {{
    document.getElementById('invoice').contentWindow.print();
    return true;
  }}],
  ['iframe-print-minimized', function () {{
    document.getElementById('invoice').contentWindow.print();
    return true;
  }}]
];
var GATED = ['iframe-print', 'iframe-print-minimized'];
var gate = function (name) {{
  if (GATED.indexOf(name) < 0) return Promise.resolve();
  return fetch('/go/' + name).then(function (r) {{
    if (r.ok) return;
    return new Promise(function (ok) {{ setTimeout(ok, 200); }}).then(function () {{ return gate(name); }});
  }});
}};
var next = function (i) {{
  if (i >= steps.length) return;
  gate(steps[i][0]).then(function () {{
    var value = steps[i][1]();
    return __report({{step: steps[i][0], value: value}});
  }}).then(function () {{ setTimeout(function () {{ next(i + 1); }}, 0); }});
}};
window.addEventListener('load', function () {{ setTimeout(function () {{ next(0); }}, 0); }});
</script></body></html>"""


def visible_windows(app):
    ids = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid)],
                         capture_output=True, text=True).stdout.split()
    return [int(w) for w in ids]


def dialog_window(app, main):
    """The application's visible top-level X window other than the main window."""
    def find():
        return next((x11.Window(w) for w in visible_windows(app) if w != main.wid), None)
    return wait_until(find, 15, "a dialog window of the application")


def transient_for(window):
    out = x11.run("xprop", "-id", str(window.wid), "WM_TRANSIENT_FOR")
    found = re.search(r"window id # (0x[0-9a-f]+)", out)
    return int(found.group(1), 16) if found else None


def centre(g):
    return g.x + g.width / 2, g.y + g.height / 2


def panel_dialog(app, main, message, labels):
    """Waits for the JavaScript panel with that message; checks that it shows the message and the
    buttons (left to right) and belongs to the main window. Returns (X window, accessible)."""
    node = atspi.window(app.pid, "Kovrem", roles=("alert", "dialog"))
    assert node.find(role="label", name=message), [n for n in node.walk()]
    assert atspi.buttons(node) == labels
    window = dialog_window(app, main)
    assert transient_for(window) == main.wid
    assert window.title() == "Kovrem"
    assert {"modal", "skip_taskbar"} <= window.states()
    (dx, dy), (mx, my) = centre(window.geometry()), centre(main.geometry())
    assert abs(dx - mx) < 40 and abs(dy - my) < 40, (window.geometry(), main.geometry())
    return window, node


def closed(app, window):
    wait_until(lambda: window.wid not in visible_windows(app), 10, "the dialog to close")


def pdf_text(path, *args):
    return subprocess.run(["pdftotext", *args, str(path), "-"], check=True, capture_output=True,
                          text=True).stdout


def pdf_pages(path):
    info = subprocess.run(["pdfinfo", str(path)], check=True, capture_output=True, text=True).stdout
    return int(re.search(r"^Pages:\s+(\d+)", info, re.M).group(1))


def printed(path):
    """Waits for the print job to have written a whole PDF."""
    def done():
        if not path.exists() or path.stat().st_size == 0:
            return False
        return subprocess.run(["pdfinfo", str(path)], capture_output=True).returncode == 0
    return wait_until(done, 20, f"the printed PDF {path}")


def test_panels_and_printing(panel, start_app, tmp_path):
    panel.route("/", PAGE)
    app = start_app(env=atspi.ENV)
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
    # Away from the screen's centre, so that a panel centred on the screen would show.
    main.move(40, 30)
    app.wait_log(PANEL_LOADED, timeout=30)

    # Alert: only "Tamam"; the page goes on once it is closed.
    window, _ = panel_dialog(app, main, "Kayıt silindi", ["Tamam"])
    window.key("Return")
    closed(app, window)
    assert panel.wait_report({"step": "alert"})["value"] is True

    # Confirm: "Tamam" (the default) gives true, the "Vazgeç" button false.
    window, _ = panel_dialog(app, main, "Silinsin mi?", ["Vazgeç", "Tamam"])
    window.key("Return")
    closed(app, window)
    assert panel.wait_report({"step": "confirm-tamam"})["value"] is True
    window, node = panel_dialog(app, main, "Emin misiniz?", ["Vazgeç", "Tamam"])
    node.find(role="push button", name="Vazgeç").click()
    closed(app, window)
    assert panel.wait_report({"step": "confirm-vazgec"})["value"] is False

    # Prompt: the typed text replaces the default; Return answers the default text as it stands;
    # an untouched empty field gives ""; "Vazgeç" and Escape give null whatever was typed.
    for step, message, typed, expected in (("prompt-typed", "Adınız?", "Ayse 42", "Ayse 42"),
                                           ("prompt-default", "Şube?", None, "Merkez"),
                                           ("prompt-empty", "Not?", None, "")):
        window, _ = panel_dialog(app, main, message, ["Vazgeç", "Tamam"])
        if typed is not None:
            window.key("ctrl+a")
            window.type(typed)
        window.key("Return")
        closed(app, window)
        assert panel.wait_report({"step": step})["value"] == expected
    window, node = panel_dialog(app, main, "Kod?", ["Vazgeç", "Tamam"])
    window.type("xyz")
    node.find(role="push button", name="Vazgeç").click()
    closed(app, window)
    assert panel.wait_report({"step": "prompt-cancel"})["value"] is None
    window, _ = panel_dialog(app, main, "Parola?", ["Vazgeç", "Tamam"])
    window.key("Escape")
    closed(app, window)
    assert panel.wait_report({"step": "prompt-escape"})["value"] is None

    # --- the panel's print: the user picks the file printer, a file and two copies ---
    output = tmp_path / "panel.pdf"
    panel.wait_report({"step": "main-print"})
    dialog = atspi.window(app.pid, "Print")
    app.wait_log(r"shell: print dialog already open; the request is dropped")
    dialog.find(role="table cell", name="Print to File").click()
    wait_until(lambda: dialog.find(role="label", name="File:"), 10, "the file printer's options")
    file_button = next(b for b in dialog.find_all(role="push button") if b.name().endswith(".pdf"))
    file_button.click()
    chooser = x11.wait_window("Select a filename", app.pid)
    chooser.key("ctrl+a")
    chooser.type(str(output))
    chooser.key("Return")
    wait_until(lambda: not x11.find_windows("Select a filename"), 10, "the file chooser to close")
    wait_until(lambda: file_button.name().endswith("panel.pdf"), 10, "the chosen file on the button")
    dialog.find(role="spin button").set_value(2)
    dialog.find(role="push button", name="Print").click()
    app.wait_log(r"shell: print dialog closed: print")
    printed(output)
    text = pdf_text(output)
    assert PANEL_TEXT in text and pdf_pages(output) == 2
    # All four margins 0: the page's first line starts at the paper's edge.
    first = re.search(r'<word xMin="([\d.]+)" yMin="([\d.]+)"', pdf_text(output, "-bbox"))
    assert float(first.group(1)) < 4 and float(first.group(2)) < 6, first.group(0)
    assert len(re.findall(r"yazdırma isteği: panel sayfası", app.log())) == 2

    # --- a frame's own print: the invoice in the hidden frame, with the choices kept ---
    output.unlink()
    mark = app.mark()
    panel.route("/go/iframe-print", "go")
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: WebKit _webView:printFrame:pdfFirstPageSize:"
                 r"completionHandler: çağırdı", after=mark)
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: webview=true çerçeve=true", after=mark)
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: çerçeve SPI=true işlem=true", after=mark)
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: pencere=true görünür=true", after=mark)
    dialog = atspi.window(app.pid, "Print")
    wait_until(lambda: dialog.find(role="spin button") and dialog.find(role="spin button").value() == 2,
               10, "two copies in the second dialog")
    dialog.find(role="push button", name="Print").click()
    printed(output)
    text = pdf_text(output)
    assert text.count(INVOICE) == 2 and PANEL_TEXT not in text, text
    panel.wait_report({"step": "iframe-print"})
    output.unlink()

    # A minimized window is not a visible one: the dialog still comes up where the user sees it.
    x11.run("xdotool", "windowminimize", str(main.wid))
    wait_until(lambda: "hidden" in main.states(), 10, "the main window to be minimized")
    mark = app.mark()
    panel.route("/go/iframe-print-minimized", "go")
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: pencere=true görünür=false", after=mark)
    app.wait_log(r"dunro_kovrem_lib::mac: yazdır: kendi penceresinde çalıştı", after=mark)
    x11.wait_window("Print", app.pid).key("Escape")
    panel.wait_report({"step": "iframe-print-minimized"})
    assert not output.exists() and app.returncode is None
