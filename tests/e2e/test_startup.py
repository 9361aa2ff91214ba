"""Start-up of the application: the main window on a first start, its title, its minimum size,
closing it, a setup step that fails, and a shell that cannot be built."""

import os
import re
import subprocess

import pytest

from harness.panel import REPORT_SCRIPT
from harness.wait import wait_until

START_PAGE = "kovrem://localhost/index.html"
SCREEN = tuple(int(v) for v in os.environ.get("SANDBOX_SCREEN", "1920x1080x24").split("x")[:2])


def pixel(x, y):
    """The colour of one screen pixel as "#rrggbb"."""
    out = subprocess.run(["import", "-window", "root", "-crop", f"1x1+{x}+{y}", "-depth", "8", "txt:-"],
                         check=True, capture_output=True, text=True).stdout
    return re.search(r"#[0-9A-Fa-f]{6}", out).group(0).lower()


def test_first_start_opens_the_start_page_centred_at_its_size(start_app, screenshot):
    # No panel: the start page stays on screen.
    app = start_app()
    app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
    window = app.window("Kovrem")

    g = window.geometry()
    assert (g.width, g.height) == (1400, 900)
    left, right, top, bottom = window.frame_extents()
    # Centred as a whole: the frame's borders are shared out by the window manager.
    outer_x, outer_y = g.x - left, g.y - top
    outer_w, outer_h = g.width + left + right, g.height + top + bottom
    assert abs(outer_x + outer_w / 2 - SCREEN[0] / 2) <= max(left, right) + 1
    assert abs(outer_y + outer_h / 2 - SCREEN[1] / 2) <= top + bottom + 1

    # The page itself is drawn: its background fills the lower corners of the client area.
    wait_until(lambda: pixel(g.x + 5, g.y + g.height - 5) == "#0f1a31", 10, "the start page's background")
    assert pixel(g.x + g.width - 5, g.y + g.height - 5) == "#0f1a31"
    screenshot("start-page")


def test_window_cannot_be_made_smaller_than_its_minimum(start_app):
    app = start_app()
    app.wait_log(rf"load finished: {re.escape(START_PAGE)}$")
    window = app.window("Kovrem")
    assert window.min_size() == (960, 620)

    window.resize(1100, 700)
    wait_until(lambda: (window.geometry().width, window.geometry().height) == (1100, 700), 10,
               "the window at 1100 x 700")
    window.resize(500, 300)
    # The request is clamped to the minimum, not refused.
    wait_until(lambda: (window.geometry().width, window.geometry().height) == (960, 620), 10,
               lambda: f"the window at 960 x 620, it is {window.geometry()}")


def test_page_titles_never_become_the_window_title(panel, start_app):
    panel.route("/", f"""<!doctype html><meta charset="utf-8"><title>Panel Başlığı</title>{REPORT_SCRIPT}
        <script>
          addEventListener("load", () => {{
            document.title = "Sipariş Listesi · 3 yeni";
            __report({{title: document.title}}).then(() => location.href = "/ikinci");
          }});
        </script>""")
    panel.route("/ikinci", """<!doctype html><meta charset="utf-8"><title>İkinci Sayfa</title>""")
    app = start_app()

    panel.wait_report({"title": "Sipariş Listesi · 3 yeni"})
    # The second page's load comes after the first page's title changes on the same channel.
    app.wait_log(r"load finished: https://panel\.kovrem\.test/ikinci$")
    window = app.window("Kovrem")
    assert window.title() == "Kovrem"
    assert window.prop("_NET_WM_NAME") == '"Kovrem"'


def test_closing_the_window_through_the_window_manager_ends_with_status_0(app):
    app.wait_log(r"load finished: https://panel\.kovrem\.test/$")
    window = app.window("Kovrem")
    window.close()
    assert app.wait_exit(15) == 0
    assert not window.exists()


def setup_fails_program():
    path = os.environ.get("KOVREM_SETUP_FAILS")
    if not path or not os.access(path, os.X_OK):
        pytest.fail("KOVREM_SETUP_FAILS must name the e2e_setup_fails program")
    return path


def test_failing_setup_step_ends_with_status_101_and_its_text(start_app, home):
    text = "kurulum adımı başarısız: menü kurulamadı"
    program = start_app(setup_fails_program(), text)
    assert program.wait_exit(30) == 101

    log = program.log()
    assert f"Failed to setup app: {text}" in log
    # The window made before the failure is not remembered: nothing is written at this exit.
    assert not list(home.rglob(".window-state.json"))


def written_files(home):
    return [p for p in home.rglob("*") if p.is_file()]


def test_no_display_ends_with_status_101_and_the_start_up_text(start_app, home):
    app = start_app("/usr/bin/env", "-u", "DISPLAY", "-u", "WAYLAND_DISPLAY", "-u", "GDK_BACKEND",
                    os.environ["KOVREM_BIN"])
    assert app.wait_exit(30) == 101
    log = app.log()
    assert re.search(r"^Kovrem başlatılamadı: .+", log, re.M), log
    assert "Failed to setup app" not in log
    assert written_files(home) == []


def test_threads_refused_while_the_shell_is_built_end_with_status_101(start_app, home):
    # The system refuses the runtime's worker threads, as under a thread limit: an exception in
    # the middle of the build, reported like any other failed build.
    library = os.environ.get("KOVREM_REFUSE_THREADS")
    if not library or not os.path.exists(library):
        pytest.fail("KOVREM_REFUSE_THREADS must name the e2e_refuse_threads library")
    app = start_app(env={"LD_PRELOAD": library})
    status = app.wait_exit(30)
    log = app.log()
    assert status == 101, log
    assert re.search(r"^Kovrem başlatılamadı: .*\S", log, re.M), log
    assert written_files(home) == []
