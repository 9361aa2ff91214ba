"""Dialogs against each other and against the user's way out, with the real application: an update
question and a page's confirm each get only their own keys; a frame's print and the panel's print
share one print dialog; closing or quitting ends the program whatever the page keeps opening; a
killed web process brings the panel back."""

import json
import os
import signal
import subprocess

import pytest

from harness import atspi, x11
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

PANEL_LOADED = r"shell: load finished: https://panel\.kovrem\.test/$"
QUESTION = "Yeni sürüm var"
FAILED = "Güncelleme kurulamadı"
DOCUMENT_PATH = "/masaustu/latest.json"
# The offered archive is missing: "Güncelle" on the question ends in the failure dialog.
NEWER = {"version": "0.2.0", "url": "https://panel.kovrem.test/masaustu/missing.tar.gz",
         "signature": "unused"}
CHECK_TIMEOUT = 40


def page(body_script, frame=False):
    iframe = '<iframe id="f" style="display:none" srcdoc="<h1>Fatura</h1>"></iframe>' if frame else ""
    return f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>{REPORT_SCRIPT}
</head><body><h1>Panel</h1>{iframe}<script>
var gate = function (name) {{
  return fetch('/go/' + name).then(function (r) {{
    if (r.ok) return;
    return new Promise(function (ok) {{ setTimeout(ok, 200); }}).then(function () {{ return gate(name); }});
  }});
}};
window.addEventListener('load', function () {{ setTimeout(function () {{ {body_script} }}, 0); }});
</script></body></html>"""


def state_file(home):
    return home / ".config" / "com.dunroyazilim.kovrem" / ".window-state.json"


def windows_titled(app, title):
    return x11.find_windows(title, app.pid)


# --- an update question and a page's confirm ---

CONFIRM = "Kayıt silinsin mi?"


@pytest.mark.parametrize("confirm_first", [True, False], ids=["confirm-then-question", "question-then-confirm"])
def test_the_update_question_and_the_page_confirm_each_get_their_own_keys(panel, start_app, confirm_first):
    panel.route(DOCUMENT_PATH, json_body=NEWER)
    panel.route("/", page(f"""
      gate('confirm').then(function () {{ __report({{confirmed: confirm('{CONFIRM}')}}); }});"""))
    if confirm_first:
        panel.route("/go/confirm", "go")
    app = start_app(env=atspi.ENV)
    app.wait_log(PANEL_LOADED, timeout=30)
    if confirm_first:
        app.wait_log(r"shell: alert shown: \"Kayıt silinsin mi\?\"")
        question = app.window(QUESTION, timeout=CHECK_TIMEOUT)
    else:
        question = app.window(QUESTION, timeout=CHECK_TIMEOUT)
        panel.route("/go/confirm", "go")
        app.wait_log(r"shell: alert shown: \"Kayıt silinsin mi\?\"")
    confirm = atspi.window(app.pid, "Kovrem", roles=("alert", "dialog"))

    # Return on the question means "Güncelle": the question answers it (the missing archive then
    # shows the failure), and the hidden confirm is untouched.
    question.key("Return")
    failed = app.window(FAILED, timeout=30)
    assert windows_titled(app, QUESTION) == []
    assert panel.reports == []
    failed.key("Return")
    wait_until(lambda: windows_titled(app, FAILED) == [], 10, "the failure dialog to close")
    assert panel.reports == []

    # The confirm answers only its own button.
    confirm.find(role="push button", name="Vazgeç").click()
    assert panel.wait_report()["confirmed"] is False
    assert app.returncode is None


# --- one print dialog ---

def test_a_frame_print_and_the_panel_print_share_one_dialog(panel, start_app):
    panel.route("/", page("""
      window.print();
      setTimeout(function () { document.getElementById('f').contentWindow.print(); }, 20);
      gate('after').then(function () {
        __report({alive: true});
        return gate('again');
      }).then(function () { document.getElementById('f').contentWindow.print(); });""", frame=True))
    app = start_app()
    app.wait_log(PANEL_LOADED, timeout=30)
    dialog = x11.wait_window("Print", app.pid)
    # The later of the two requests is dropped while the first one's dialog is open.
    app.wait_log(r"shell: print dialog already open; the request is dropped")
    assert len(windows_titled(app, "Print")) == 1
    dialog.key("Escape")
    wait_until(lambda: windows_titled(app, "Print") == [], 10, "the print dialog to close")
    # The page still answers: its web process lives on.
    panel.route("/go/after", "go")
    assert panel.wait_report()["alive"] is True
    # The cancelled dialog no longer counts as open: the next print gets its dialog.
    panel.route("/go/again", "go")
    x11.wait_window("Print", app.pid).key("Escape")
    wait_until(lambda: windows_titled(app, "Print") == [], 10, "the print dialog to close")
    assert "web process terminated" not in app.log()


# --- leaving while the page keeps a dialog open ---

ALERT_LOOP = "while (true) alert('Tekrar');"
FRAME_PRINT_LOOP = """var again = function () {
  document.getElementById('f').contentWindow.print();
  setTimeout(again, 0);
}; again();"""


def transient(window):
    return "window id #" in x11.run("xprop", "-id", str(window.wid), "WM_TRANSIENT_FOR")


def main_window(app):
    """The main window: the application's window titled "Kovrem" that stands over no other (the
    JavaScript panels carry the same title)."""
    return wait_until(lambda: next((w for w in windows_titled(app, "Kovrem") if not transient(w)), None),
                      15, "the main window")


def alert_open(app):
    app.wait_log(r"shell: alert shown: \"Tekrar\"")
    return wait_until(lambda: next((w for w in windows_titled(app, "Kovrem") if transient(w)), None),
                      15, "the panel")


def print_open(app):
    return x11.wait_window("Print", app.pid)


def by_close(app, dialog):
    main_window(app).close()


def by_quit_key(app, dialog):
    dialog.key("ctrl+q")


@pytest.mark.parametrize("leave", [by_close, by_quit_key], ids=["window-closed", "ctrl-q"])
@pytest.mark.parametrize("loop, frame, opened", [(ALERT_LOOP, False, alert_open),
                                                 (FRAME_PRINT_LOOP, True, print_open)],
                         ids=["alert-loop", "frame-print-loop"])
def test_the_user_leaves_whatever_dialog_the_page_keeps_open(panel, start_app, home, loop, frame, opened,
                                                             leave):
    panel.route("/", page(loop, frame=frame))
    app = start_app()
    app.wait_log(PANEL_LOADED, timeout=30)
    dialog = opened(app)
    assert not state_file(home).exists()

    leave(app, dialog)

    assert app.wait_exit(timeout=15) == 0
    assert "main" in json.loads(state_file(home).read_text())
    assert "CRITICAL" not in app.log()


# --- a crashed web process ---

def web_process(app):
    """The pid of the application's WebKitWebProcess."""
    def find():
        out = subprocess.run(["pgrep", "-P", str(app.pid), "-f", "WebKitWebProcess"], capture_output=True,
                             text=True).stdout.split()
        return int(out[0]) if out else None
    return wait_until(find, 15, "the web process")


def test_a_killed_web_process_brings_the_panel_back_once_in_a_short_time(panel, start_app):
    app = start_app()
    app.wait_log(PANEL_LOADED, timeout=30)
    main = app.window()

    mark = app.mark()
    first = web_process(app)
    os.kill(first, signal.SIGKILL)
    app.wait_log(r"shell: web process terminated: crashed", after=mark)
    # Back through the start page to the panel.
    app.wait_log(r"shell: load finished: kovrem://localhost/index\.html", after=mark)
    app.wait_log(PANEL_LOADED, timeout=30, after=mark)

    # A second crash right after: no reload by itself, and the record says so.
    mark = app.mark()
    second = wait_until(lambda: (p := web_process(app)) != first and p, 15, "a new web process")
    os.kill(second, signal.SIGKILL)
    app.wait_log(r"shell: web process terminated again within \d+ s; not reloading", after=mark)
    assert app.find_log(r"shell: load finished", after=mark) is None

    # The user's reload still works.
    mark = app.mark()
    main.key("ctrl+r")
    app.wait_log(PANEL_LOADED, timeout=30, after=mark)
    assert app.returncode is None
