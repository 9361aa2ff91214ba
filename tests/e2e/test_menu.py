"""The native menu in the application: reload through the start page, full screen, opening the
panel page and the Downloads folder with the system, and quitting. The menu bar is driven the way a
keyboard user does: F10 opens the first submenu ("Kovrem"), Left wraps round to the last ("Yardım")."""

import json
import re
import subprocess
import time

from harness import x11
from harness.page_commands import PageCommands, command_page, window_answers
from harness.wait import wait_until

HOST = "panel.kovrem.test"
PAGE = "/rapor?ay=3&yil=2026#alt"
PAGE_URL = f"https://{HOST}{PAGE}"
START_PAGE = "kovrem://localhost/index.html"

# "/" sends the window on to a page with a path, a query and a fragment.
FIRST_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Panel</title>
<script>location.replace({json.dumps(PAGE)});</script></head><body></body></html>"""
REPORT_PAGE = """<!doctype html><html><head><meta charset="utf-8"><title>Rapor</title></head>
<body><h1>Rapor</h1></body></html>"""


def loaded(url):
    return rf"^\[info\] shell: load finished: {re.escape(url)}$"


def other_windows(app, window):
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--pid", str(app.pid), "--name", "Kovrem"],
                           capture_output=True, text=True).stdout.split()
    return [x11.Window(int(w)) for w in found if int(w) != window.wid]


def active_window():
    return int(x11.run("xdotool", "getactivewindow").strip())


def icon_pixels(window):
    """How many pixels of the window have the dark blue of Kovrem's icon (#14213d)."""
    shot = subprocess.run(["import", "-window", str(window.wid), "-depth", "8", "rgb:-"], check=True,
                          capture_output=True).stdout
    return sum(1 for i in range(0, len(shot) - 2, 3)
               if abs(shot[i] - 0x14) < 12 and abs(shot[i + 1] - 0x21) < 12 and abs(shot[i + 2] - 0x3d) < 12)


def state_file(home):
    return home / ".config" / "com.dunroyazilim.kovrem" / ".window-state.json"


def test_menu_actions_on_a_panel_page(panel, start_app, xdg_open, home):
    panel.route("/", FIRST_PAGE)
    panel.route("/rapor", REPORT_PAGE)
    app = start_app()
    app.wait_log(loaded(PAGE_URL), timeout=30)
    window = app.window()

    # Control+R: the start page with the whole address in `devam`, then the same panel page again.
    mark = app.mark()
    window.key("ctrl+r")
    app.wait_log(loaded(f"{START_PAGE}?devam=https%3A%2F%2F{HOST}%2Frapor%3Fay%3D3%26yil%3D2026%23alt"),
                 after=mark)
    app.wait_log(loaded(PAGE_URL), after=mark, timeout=30)
    assert panel.wait_request("/rapor", count=2).path == "/rapor?ay=3&yil=2026"

    # Yardım > "Kovrem'i Tarayıcıda Aç": the page's whole address; "İndirilenler Klasörünü Aç".
    window.key("F10", "Left", "Down", "Return")
    assert xdg_open.wait_call(1) == [PAGE_URL]
    window.key("F10", "Left", "Down", "Down", "Return")
    assert xdg_open.wait_call(2) == [str(home / "Downloads")]

    # Control+Super+F enters full screen, and again leaves it.
    mark = app.mark()
    window.key("ctrl+super+f")
    wait_until(window.is_fullscreen, 10, "full screen")
    app.wait_log(r"^\[info\] dunro_kovrem_lib: tam ekran: açıldı$", after=mark)
    window.key("ctrl+super+f")
    wait_until(lambda: not window.is_fullscreen(), 10, "the end of full screen")
    app.wait_log(r"^\[info\] dunro_kovrem_lib: tam ekran: kapandı$", after=mark)

    # Twice before the window manager has answered the first: on and off again, not stuck.
    mark = app.mark()
    window.activate()
    x11.run("xdotool", "key", "--clearmodifiers", "--delay", "0", "ctrl+super+f", "ctrl+super+f")
    app.wait_log(r"^\[info\] dunro_kovrem_lib: tam ekran: kapandı$", after=mark)
    assert re.findall(r"tam ekran: \w+", app.log()[mark:]) == ["tam ekran: açıldı", "tam ekran: kapandı"]
    time.sleep(1)
    assert not window.is_fullscreen()

    # Kovrem > "Güncellemeleri Denetle…": a check that reports its failure in a dialog. The release
    # document is missing; the background check at start has already asked for it once, silently.
    app.wait_log(r"^\[warning\] dunro_kovrem_lib: güncelleme denetlenemedi: ", timeout=30)
    window.key("F10", "Down", "Down", "Return")
    panel.wait_request("/masaustu/latest.json", count=2)
    dialog = x11.wait_window("Denetlenemedi", pid=app.pid)
    dialog.key("Return")
    wait_until(lambda: not dialog.exists(), 10, "the dialog to close")

    # Control+Q ends the application normally; the window-state file is written on the way out.
    window.key("ctrl+q")
    assert app.wait_exit() == 0
    assert state_file(home).is_file()
    assert len(xdg_open.calls()) == 2


def test_menu_actions_on_the_start_page(start_app, xdg_open, home):
    # No panel is listening: the window stays on the start page.
    app = start_app()
    app.wait_log(loaded(START_PAGE), timeout=30)
    window = app.window()

    window.key("F10", "Left", "Down", "Return")
    assert xdg_open.wait_call(1) == [f"https://{HOST}/"]

    mark = app.mark()
    window.key("ctrl+r")
    app.wait_log(loaded(f"{START_PAGE}?devam=https%3A%2F%2F{HOST}%2F"), after=mark)

    # Kovrem > "Kovrem Hakkında": the standard about panel beside the window, with Kovrem's icon;
    # chosen again, the same panel comes forward. Escape closes it.
    window.key("F10", "Down", "Return")
    about = wait_until(lambda: other_windows(app, window), 10, "the about panel")[0]
    assert "Kovrem" in about.title()
    window.key("F10", "Down", "Return")
    wait_until(lambda: active_window() != window.wid, 10, "the about panel to come forward")
    time.sleep(1)
    assert [w.wid for w in other_windows(app, window)] == [about.wid]
    assert active_window() == about.wid
    assert icon_pixels(about) > 200
    about.key("Escape")
    wait_until(lambda: not about.exists(), 10, "the about panel to close")

    # Kovrem > "Kovrem'den Çık", the last item of the first submenu.
    window.key("F10", "Up", "Return")
    assert app.wait_exit() == 0
    assert state_file(home).is_file()


def test_opening_with_a_handler_that_stays_in_the_foreground_never_freezes_the_window(panel, start_app,
                                                                                        xdg_open, home):
    # On many desktops xdg-open lives as long as the browser or file manager it started.
    panel.route("/", command_page())
    page = PageCommands(panel)
    app = start_app()
    panel.wait_report({"hazir": f"https://{HOST}/"}, timeout=30)
    window = app.window()
    xdg_open.set_sleep(10)

    # Yardım > "Kovrem'i Tarayıcıda Aç", then "İndirilenler Klasörünü Aç" while the first still runs.
    window.key("F10", "Left", "Down", "Return")
    assert xdg_open.wait_call(1) == [f"https://{HOST}/"]
    window_answers(page, panel, app, "bir")
    window.key("F10", "Left", "Down", "Down", "Return")
    assert xdg_open.wait_call(2, timeout=5) == [str(home / "Downloads")]
    window_answers(page, panel, app, "iki")
    assert xdg_open.descriptors() == [[], []]

    # Quitting does not wait for the handlers.
    window.key("ctrl+q")
    assert app.wait_exit(timeout=5) == 0
