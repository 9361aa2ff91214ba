"""Update checks of the real application: the silent check soon after start, the Turkish question for a
newer release, the failed-installation dialog and the installation with its restart.

The release document and the archive are served by the test panel; the "new" release is a bundle of the
same program with a newer version in its Info.plist, made by scripts/make-bundle and scripts/release."""

import copy
import json
import os
import re
import signal
import subprocess
import time
from pathlib import Path

import pytest

from harness import signing, x11
from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

ROOT = Path(__file__).resolve().parents[2]
IDENTIFIER = "com.dunroyazilim.kovrem"
DOCUMENT_PATH = "/masaustu/latest.json"
ARCHIVE_PATH = "/masaustu/Kovrem.app.tar.gz"
ARCHIVE_URL = "https://panel.kovrem.test" + ARCHIVE_PATH
QUESTION = "Yeni sürüm var"
FAILED = "Güncelleme kurulamadı"
# The background task's first look comes 6 s after setup.
CHECK_TIMEOUT = 40


def kovrem_bin():
    path = os.environ.get("KOVREM_BIN")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("KOVREM_BIN must name the kovrem program")
    return Path(path)


def make_bundle(executable, folder, version):
    out = subprocess.run([ROOT / "scripts/make-bundle", executable, folder, IDENTIFIER, version],
                         check=True, capture_output=True, text=True)
    return Path(out.stdout.strip())


def record(text):
    return r"^\[info\] dunro_kovrem_lib: " + text + "$"


@pytest.fixture(scope="module")
def release(tmp_path_factory):
    """A stripped copy of the program and a signed release 0.2.0 of it."""
    work = tmp_path_factory.mktemp("release")
    program = work / "kovrem"
    subprocess.run(["strip", "-o", program, kovrem_bin()], check=True)
    source = make_bundle(program, work / "source", "0.2.0")
    out = work / "out"
    subprocess.run([ROOT / "scripts/release", "--bundle", source, "--version", "0.2.0", "--url", ARCHIVE_URL,
                    "--secret-key", signing.secret_key(), "--out", out], check=True, capture_output=True)
    return {"program": program, "archive": out / "Kovrem.app.tar.gz",
            "document": json.loads((out / "latest.json").read_text())}


# A panel page that reports a click in it and asks the application for an update check.
CLICK_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Kovrem</title>{REPORT_SCRIPT}</head>
<body style="height:100vh;margin:0"><script>
document.addEventListener('mousedown', () => {{
  __report({{clicked: true}});
  window.__DUNRO_KOVREM_MASAUSTU__.iste('guncelleme');
}});
</script></body></html>"""


def no_window(title, pid):
    return x11.find_windows(title, pid) == []


# How long a dialog may take to be shown and mapped by the window manager once its check has
# logged what it found.
SETTLE = 3


def windows_shown_soon(app, titles):
    """The titles among `titles` of the windows the program shows within SETTLE seconds."""
    deadline = time.monotonic() + SETTLE
    while True:
        shown = [t for t in titles if x11.find_windows(t, app.pid)]
        if shown or time.monotonic() >= deadline:
            return shown
        time.sleep(0.1)


def active_window():
    return int(x11.run("xdotool", "getactivewindow").strip())


@pytest.mark.parametrize("answer, line", [
    pytest.param({"json_body": {"version": "0.1.1", "url": ARCHIVE_URL, "signature": "unused"}},
                 r"^\[info\] dunro_kovrem_lib: güncelleme: güncel \(0\.1\.1\)$", id="up-to-date"),
    pytest.param({"status": 404},
                 r"^\[warning\] dunro_kovrem_lib: güncelleme denetlenemedi: "
                 r"Could not fetch a valid release JSON from the remote$", id="check-failed"),
])
def test_silent_check_at_start_shows_nothing(panel, start_app, answer, line):
    panel.route(DOCUMENT_PATH, **answer)
    app = start_app()

    main = app.window("Kovrem")
    mark = app.mark()
    app.wait_log(line, timeout=CHECK_TIMEOUT)
    assert len(panel.requests_to(DOCUMENT_PATH)) == 1
    # The check has ended with its record; it opened nothing beside the main window.
    titles = ("Güncel", QUESTION, "Denetlenemedi")
    assert windows_shown_soon(app, titles) == []
    assert len(re.findall(r"dunro_kovrem_lib: güncelleme", app.log())) == 1
    assert app.returncode is None

    # The same look finds the dialog of a check that reports: Kovrem > "Güncellemeleri Denetle…".
    main.key("F10", "Down", "Down", "Return")
    app.wait_log(line, after=app.find_log(line, mark).end())
    assert len(windows_shown_soon(app, titles)) == 1


def test_accepted_update_whose_archive_is_missing_reports_the_failure(panel, start_app, release, tmp_path):
    document = copy.deepcopy(release["document"])
    document["platforms"]["linux-x86_64-app"]["url"] = "https://panel.kovrem.test/masaustu/missing.tar.gz"
    panel.route(DOCUMENT_PATH, json_body=document)
    panel.route("/", CLICK_PAGE)
    installed = make_bundle(release["program"], tmp_path / "apps", "0.1.1")
    plist = (installed / "Contents/Info.plist").read_bytes()
    app = start_app(installed / "Contents/MacOS/kovrem")
    app.wait_log(r"^\[info\] shell: load finished: https://panel\.kovrem\.test/$", timeout=30)

    main = app.window("Kovrem")
    main.activate()
    question = app.window(QUESTION, timeout=CHECK_TIMEOUT)
    # The background check's question comes to the front, focused, with a taskbar entry of its own.
    wait_until(lambda: active_window() == question.wid, 5, "the question to take the focus")
    assert "skip_taskbar" not in question.states()
    # The question stands apart: the main window still takes input while it is open, and the page's
    # request for a check meets the running one.
    mark = app.mark()
    main.click(150, 150)
    panel.wait_report({"clicked": True}, timeout=10)
    app.wait_log(record("güncelleme denetimi zaten sürüyor"), after=mark)
    assert len(x11.find_windows(QUESTION, app.pid)) == 1
    assert len(panel.requests_to(DOCUMENT_PATH)) == 1
    question.key("Return")  # "Güncelle", the default button

    failed = app.window(FAILED, timeout=30)
    assert panel.requests_to("/masaustu/missing.tar.gz")
    assert app.returncode is None
    assert (installed / "Contents/Info.plist").read_bytes() == plist
    failed.key("Return")
    wait_until(lambda: no_window(FAILED, app.pid), 10, "the failure dialog to close")

    # The failed check has ended: the page's next request asks again.
    main.click(150, 150)
    app.window(QUESTION, timeout=20).key("Escape")
    wait_until(lambda: no_window(QUESTION, app.pid), 10, "the question to close")
    assert len(panel.requests_to(DOCUMENT_PATH)) == 2
    assert app.returncode is None  # the application keeps running


def test_accepted_update_installs_the_bundle_and_restarts(panel, start_app, release, tmp_path):
    panel.route(DOCUMENT_PATH, json_body=release["document"])
    panel.route(ARCHIVE_PATH, release["archive"].read_bytes())
    installed = make_bundle(release["program"], tmp_path / "Uygulamalar klasörü", "0.1.1")
    app = start_app(installed / "Contents/MacOS/kovrem")

    app.window(QUESTION, timeout=CHECK_TIMEOUT).key("Return")

    assert app.wait_exit(timeout=60) == 0
    assert "<string>0.2.0</string>" in (installed / "Contents/Info.plist").read_text()
    assert len(panel.requests_to(ARCHIVE_PATH)) == 1
    # The program started again from the new bundle: its own background check asks again, since
    # the same program still calls itself 0.1.1, and nothing remembers the previous answer.
    relaunched = wait_until(lambda: [w for w in x11.find_windows(QUESTION) if w.pid() != app.pid],
                            CHECK_TIMEOUT, "the question of the restarted program")[0]
    pid = relaunched.pid()
    try:
        assert os.readlink(f"/proc/{pid}/exe") == str(installed / "Contents/MacOS/kovrem")
        assert no_window(FAILED, pid)
    finally:
        os.kill(pid, signal.SIGKILL)
