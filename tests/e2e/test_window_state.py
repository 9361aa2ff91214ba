"""The main window's remembered size, position and state: the file written when the application
ends, and what the next start makes of it."""

import json
import os
import signal
import stat
import subprocess

import pytest

from harness import x11
from harness.wait import wait_until

SCREEN = tuple(int(v) for v in os.environ.get("SANDBOX_SCREEN", "1920x1080x24").split("x")[:2])
FIRST_SIZE = (1400, 900)


def state_folder(home):
    return home / ".config" / "com.dunroyazilim.kovrem"


def state_file(home):
    return state_folder(home) / ".window-state.json"


def record(width, height, x, y, prev_x=0, prev_y=0, maximized=False, visible=True, decorated=True,
           fullscreen=False):
    """A state record with its members in the file's order."""
    return dict(width=width, height=height, x=x, y=y, prev_x=prev_x, prev_y=prev_y, maximized=maximized,
                visible=visible, decorated=decorated, fullscreen=fullscreen)


def printed(records):
    """The file's exact text: two-space indentation, ": " after names, no line break at the end."""
    return json.dumps(records, indent=2)


def outer_position(window):
    """Where the window manager's frame starts: the position the file records."""
    g = window.geometry()
    left, _, top, _ = window.frame_extents()
    return g.x - left, g.y - top


def size(window):
    g = window.geometry()
    return g.width, g.height


def wait_for(window, what, check, timeout=10):
    wait_until(check, timeout, lambda: f"{what}; the window is at {window.geometry()}, "
                                       f"frame {window.frame_extents()}, states {window.states()}")


def place(window, x, y, width, height):
    """Resizes and moves the window through the window manager, as a user would; in that order, as
    most window managers keep a window that fits on the screen within it."""
    window.resize(width, height)
    wait_for(window, f"the window {width} x {height}", lambda: size(window) == (width, height))
    window.move(x, y)
    wait_for(window, f"the frame at {x},{y} with the window {width} x {height}",
             lambda: outer_position(window) == (x, y) and size(window) == (width, height))


def assert_centred(window, width, height):
    x, y = outer_position(window)
    assert size(window) == (width, height)
    left, right, top, bottom = window.frame_extents()
    # Centred as a whole; the window manager shares the frame's borders out.
    assert abs(x + width / 2 - SCREEN[0] / 2) <= left + right + 1
    assert abs(y + height / 2 - SCREEN[1] / 2) <= top + bottom + 1


def close(app, window):
    window.close()
    assert app.wait_exit() == 0


def quit_from_menu(app, window):
    window.key("ctrl+q")
    assert app.wait_exit() == 0


def saved(home):
    return json.loads(state_file(home).read_text())["main"]


def test_first_start_and_close_writes_the_centred_window_in_14_lines(start_app, home):
    app = start_app()
    window = app.window()
    assert_centred(window, *FIRST_SIZE)
    x, y = outer_position(window)
    assert not state_folder(home).exists()  # nothing is written while the application runs

    close(app, window)

    text = state_file(home).read_text()
    assert text == printed({"main": record(*FIRST_SIZE, x, y)})
    assert len(text.split("\n")) == 14 and not text.endswith("\n")


@pytest.mark.parametrize("leave", [close, quit_from_menu], ids=["window closed", "quit"])
def test_next_start_opens_at_the_saved_geometry(start_app, home, leave):
    app = start_app()
    window = app.window()
    first = outer_position(window)
    place(window, 100, 150, 1200, 700)
    before = window.geometry()

    leave(app, window)
    assert saved(home) == record(1200, 700, 100, 150, *first)

    app = start_app()
    window = app.window()
    wait_for(window, f"the window back at {before}", lambda: window.geometry() == before)


def test_a_move_before_a_busy_application_sees_its_window_placed_is_kept(start_app, home):
    # The window manager places the window and the user moves it while the application is busy;
    # it handles the placement only afterwards.
    manager = int(os.environ["SANDBOX_WM_PID"])
    with x11.MapRequests() as map_requests:
        os.kill(manager, signal.SIGSTOP)
        try:
            app = start_app()

            def map_requested():
                found = subprocess.run(["xdotool", "search", "--name", "^Kovrem$"], capture_output=True, text=True)
                return any(map_requests.delivered(int(w)) for w in found.stdout.split())

            wait_until(map_requested, 15, "the window's map request at the stopped window manager")
            app.signal(signal.SIGSTOP)
        finally:
            os.kill(manager, signal.SIGCONT)
    try:
        window = app.window()
        first = outer_position(window)
        place(window, 100, 150, 1200, 700)
    finally:
        app.signal(signal.SIGCONT)

    close(app, window)
    assert saved(home) == record(1200, 700, 100, 150, *first)


@pytest.mark.parametrize("state, enter, is_on", [
    ("maximized", lambda w: w.maximize(), lambda w: w.is_maximized()),
    ("fullscreen", lambda w: w.fullscreen(), lambda w: w.is_fullscreen()),
], ids=["maximized", "full screen"])
def test_state_is_restored_and_survives_a_run_without_changes(start_app, home, state, enter, is_on):
    app = start_app()
    window = app.window()
    place(window, 100, 150, 1200, 700)
    normal = window.geometry()
    enter(window)
    wait_for(window, f"the window {state}", lambda: is_on(window))
    close(app, window)
    first = saved(home)
    assert first[state] is True
    # Entering the state moved the frame; the place it left is kept.
    assert (first["prev_x"], first["prev_y"]) == (100, 150)
    if state == "maximized":
        assert (first["width"], first["height"]) == (1200, 700)

    app = start_app()
    window = app.window()
    wait_for(window, f"the window {state} again", lambda: is_on(window))
    close(app, window)
    assert saved(home) == first

    if state == "maximized":
        app = start_app()
        window = app.window()
        wait_for(window, "the window maximized", lambda: is_on(window))
        window.maximize(False)
        wait_for(window, f"the window back at {normal}", lambda: window.geometry() == normal)


@pytest.mark.parametrize("maximize, busy", [(True, False), (True, True), (False, False)],
                         ids=["maximized before closing", "moved and maximized while busy", "moved only"])
def test_a_moved_window_comes_back_where_it_was_moved_to(start_app, home, maximize, busy):
    # ICCCM window managers (mutter, icewm) report a move that comes with a resize, as maximizing
    # does, with no synthetic event, and some announce the maximized state after the new size. An
    # application too busy to follow sees the move only when its frame is maximized already.
    app = start_app()
    window = app.window()
    if busy:
        app.signal(signal.SIGSTOP)
    try:
        window.move(200, 100)
        wait_for(window, "the frame at 200,100", lambda: outer_position(window) == (200, 100))
        if maximize:
            window.maximize()
            wait_for(window, "the window maximized", lambda: window.is_maximized())
    finally:
        if busy:
            app.signal(signal.SIGCONT)
    close(app, window)
    s = saved(home)
    assert ((s["prev_x"], s["prev_y"]) if maximize else (s["x"], s["y"])) == (200, 100), s
    assert (s["width"], s["height"], s["maximized"]) == (*FIRST_SIZE, maximize), s

    app = start_app()
    window = app.window()
    if maximize:
        wait_for(window, "the window maximized", lambda: window.is_maximized())
        window.maximize(False)
    wait_for(window, "the window back at 200,100 at its first size",
             lambda: not window.is_maximized() and outer_position(window) == (200, 100)
             and size(window) == FIRST_SIZE)


OTHER_LABEL = record(640, 480, -20, 30, 1, 2, fullscreen=True)


@pytest.mark.parametrize("main, where", [
    (record(1100, 700, 100, 150, 7, 8), (100, 150)),
    (record(1100, 700, 5000, 5000, 7, 8), "centred"),  # on no monitor: only the size is applied
    (record(1100, 700, 300, 200, 7, 8, decorated=False), (300, 200)),
    (record(1100, 700, 100, 150, 7, 8, visible=False), (100, 150)),  # shown all the same
], ids=["on screen", "off every monitor", "undecorated", "not visible"])
def test_saved_record_is_applied_and_written_back_with_other_labels(start_app, home, main, where):
    # Loose but valid: records as an array and as an object in any order, unknown members,
    # whitespace of every kind.
    other = dict(reversed(list(OTHER_LABEL.items())), note={"any": [1, None]})
    state_folder(home).mkdir(parents=True)
    state_file(home).write_text(f'\r\n{{ "other" :{json.dumps(other)},\t"main":'
                                f'{json.dumps(list(main.values()))}\n}}\n')

    app = start_app()
    window = app.window()
    wait_for(window, "the saved size", lambda: size(window) == (main["width"], main["height"]))
    if where == "centred":
        assert_centred(window, main["width"], main["height"])
    else:
        wait_for(window, f"the frame at {where}", lambda: outer_position(window) == where)
    assert (window.frame_extents() != (0, 0, 0, 0)) == main["decorated"]
    position = outer_position(window)
    close(app, window)

    written = json.loads(state_file(home).read_text())
    assert written == {"main": {**main, "x": position[0], "y": position[1], "visible": True},
                       "other": OTHER_LABEL}


def test_file_holds_physical_pixels_at_scale_factor_2(start_app, home):
    # At this scale the window's minimum size is larger than the sandbox's screen and GTK fits its
    # first size to the screen, so only the units of what is saved are checked.
    app = start_app(env=dict(GDK_SCALE="2"))
    window = app.window()
    window.move(100, 150)
    wait_for(window, "the frame at 100,150", lambda: outer_position(window) == (100, 150))
    physical = size(window)
    close(app, window)

    s = saved(home)
    assert (s["width"], s["height"], s["x"], s["y"]) == (*physical, 100, 150)


UNUSABLE = {
    "empty": "",
    "cut short": printed({"main": record(1100, 700, 100, 150)})[:-40],
    "member missing": printed({"main": {k: v for k, v in record(1100, 700, 100, 150).items()
                                        if k != "fullscreen"}}),
    "fraction": printed({"main": record(1100, 700, 100, 150)}).replace("1100", "1100.5"),
    "negative width": printed({"main": record(1100, 700, 100, 150)}).replace("1100", "-1"),
    "text after the object": printed({"main": record(1100, 700, 100, 150)}) + "\nx",
}


@pytest.mark.parametrize("content", UNUSABLE.values(), ids=UNUSABLE.keys())
def test_unusable_file_is_left_alone_then_replaced_at_exit(start_app, home, content):
    state_folder(home).mkdir(parents=True)
    state_file(home).write_text(content)

    app = start_app()
    window = app.window()
    assert_centred(window, *FIRST_SIZE)
    x, y = outer_position(window)
    assert state_file(home).read_text() == content
    close(app, window)

    assert state_file(home).read_text() == printed({"main": record(*FIRST_SIZE, x, y)})


# Kills the process at one step of writing a file inside KILL_FOLDER: halfway through a write, at a
# flush to disk, just before or just after a rename onto a name in the folder.
KILL_SHIM = r"""
#define _GNU_SOURCE
#include <dlfcn.h>
#include <limits.h>
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <unistd.h>

static int armed(const char *step) {
  const char *at = getenv("KILL_AT");
  return at && strcmp(at, step) == 0;
}

static int inside(const char *path) {
  const char *folder = getenv("KILL_FOLDER");
  size_t n = folder ? strlen(folder) : 0;
  return n && path && strncmp(path, folder, n) == 0 && (path[n] == '/' || path[n] == 0);
}

static int fd_inside(int fd) {
  char link[64], path[PATH_MAX];
  snprintf(link, sizeof link, "/proc/self/fd/%d", fd);
  ssize_t n = readlink(link, path, sizeof path - 1);
  if (n < 0)
    return 0;
  path[n] = 0;
  return inside(path);
}

static void die(void) { kill(getpid(), SIGKILL); }

#define NEXT(name) ((__typeof__(&name))dlsym(RTLD_NEXT, #name))

ssize_t write(int fd, const void *buf, size_t count) {
  if (armed("write") && fd_inside(fd)) {
    NEXT(write)(fd, buf, count / 2);
    die();
  }
  return NEXT(write)(fd, buf, count);
}

int fsync(int fd) {
  if (armed("fsync") && fd_inside(fd))
    die();
  return NEXT(fsync)(fd);
}

int fdatasync(int fd) {
  if (armed("fsync") && fd_inside(fd))
    die();
  return NEXT(fdatasync)(fd);
}

int rename(const char *from, const char *to) {
  if (armed("rename") && inside(to))
    die();
  int done = NEXT(rename)(from, to);
  if (armed("renamed") && inside(to))
    die();
  return done;
}
"""


@pytest.fixture(scope="module")
def kill_shim(tmp_path_factory):
    folder = tmp_path_factory.mktemp("kill-shim")
    (folder / "shim.c").write_text(KILL_SHIM)
    subprocess.run(["cc", "-shared", "-fPIC", "-O1", "-o", folder / "shim.so", folder / "shim.c", "-ldl"],
                   check=True, capture_output=True)
    return folder / "shim.so"


OLD = record(1100, 700, 100, 150)
NEW = record(1100, 700, 300, 200, 100, 150)


@pytest.mark.parametrize("kill, expected", [
    (signal.SIGTERM, OLD),
    (signal.SIGKILL, OLD),
    ("write", OLD),
    ("fsync", OLD),
    ("rename", OLD),
    ("renamed", NEW),
], ids=["SIGTERM while running", "SIGKILL while running", "SIGKILL halfway through a write",
        "SIGKILL at the flush", "SIGKILL before the rename", "SIGKILL after the rename"])
def test_killed_application_leaves_a_complete_file(start_app, home, kill_shim, kill, expected):
    state_folder(home).mkdir(parents=True)
    state_file(home).write_text(printed({"main": OLD}))
    at_step = isinstance(kill, str)
    env = dict(LD_PRELOAD=str(kill_shim), KILL_FOLDER=str(state_folder(home)))
    if at_step:
        env["KILL_AT"] = kill

    app = start_app(env=env)
    window = app.window()
    wait_for(window, "the saved geometry", lambda: outer_position(window) == (100, 150))
    place(window, 300, 200, 1100, 700)

    if at_step:
        window.close()  # the exit writes the file and is killed at that step
        assert app.wait_exit() == -signal.SIGKILL
    else:
        app.signal(kill)
        assert app.wait_exit() == -kill
        assert [p.name for p in state_folder(home).iterdir()] == [".window-state.json"]
    assert state_file(home).read_text() == printed({"main": expected})

    if at_step:
        # The next write removes the temporary file that the killed one left.
        app = start_app()
        close(app, app.window())
        assert [p.name for p in state_folder(home).iterdir()] == [".window-state.json"]


@pytest.fixture
def other_partition(tmp_path):
    """A folder on a file system of its own, as a dotfiles folder on another partition."""
    folder = tmp_path / "partition"
    folder.mkdir()
    subprocess.run(["mount", "-t", "tmpfs", "tmpfs", str(folder)], check=True)
    yield folder
    subprocess.run(["umount", str(folder)], check=True)


def test_users_link_and_file_mode_are_kept(start_app, home, other_partition):
    target = other_partition / "kovrem-state.json"
    target.write_text(printed({"main": record(1100, 700, 100, 150)}))
    target.chmod(0o600)
    state_folder(home).mkdir(parents=True)
    state_file(home).symlink_to(target)

    app = start_app()
    window = app.window()
    wait_for(window, "the saved geometry", lambda: outer_position(window) == (100, 150))
    place(window, 300, 200, 1100, 700)
    close(app, window)

    assert os.readlink(state_file(home)) == str(target)
    assert json.loads(target.read_text())["main"] == record(1100, 700, 300, 200, 100, 150)
    assert stat.S_IMODE(target.stat().st_mode) == 0o600
    assert [p.name for p in other_partition.iterdir()] == ["kovrem-state.json"]


def test_a_read_only_file_stays_as_the_user_pinned_it(start_app, home):
    pinned = printed({"main": record(1100, 700, 100, 150)})
    state_folder(home).mkdir(parents=True)
    state_file(home).write_text(pinned)
    state_file(home).chmod(0o444)

    app = start_app()
    window = app.window()
    wait_for(window, "the saved geometry", lambda: outer_position(window) == (100, 150))
    place(window, 300, 200, 1100, 700)
    close(app, window)

    assert state_file(home).read_text() == pinned
    assert stat.S_IMODE(state_file(home).stat().st_mode) == 0o444
    assert app.find_log(r"window-state file .* is read-only; it is left as it is")


@pytest.mark.parametrize("kind", ["fifo", "link to a zero device"])
def test_something_other_than_a_file_at_the_path_does_not_hold_the_start(start_app, home, tmp_path, kind):
    state_folder(home).mkdir(parents=True)
    if kind == "fifo":
        os.mkfifo(state_file(home))
    else:
        # A node of its own for /dev/zero's device, so that a wrong write could harm nothing.
        zero = tmp_path / "zero"
        os.mknod(zero, 0o666 | stat.S_IFCHR, os.makedev(1, 5))
        state_file(home).symlink_to(zero)

    app = start_app()
    window = app.window()
    assert_centred(window, *FIRST_SIZE)
    x, y = outer_position(window)
    close(app, window)

    assert not state_file(home).is_symlink()
    assert state_file(home).read_text() == printed({"main": record(*FIRST_SIZE, x, y)})
    if kind != "fifo":
        assert stat.S_ISCHR((tmp_path / "zero").stat().st_mode)


@pytest.fixture
def wayland_session(tmp_path):
    """A Wayland compositor (headless weston) beside the X display, as on a Wayland desktop with
    XWayland; gives the environment that points at it."""
    runtime = tmp_path / "runtime"
    runtime.mkdir(mode=0o700)
    log = tmp_path / "weston.log"
    with open(log, "wb") as out:
        weston = subprocess.Popen(["weston", "--backend=headless-backend.so", "--socket=wayland-1",
                                   "--idle-time=0"], env={**os.environ, "XDG_RUNTIME_DIR": str(runtime)},
                                  stdin=subprocess.DEVNULL, stdout=out, stderr=subprocess.STDOUT,
                                  start_new_session=True)
    try:
        wait_until(lambda: (runtime / "wayland-1").exists() or weston.poll() is not None, 15,
                   "weston's socket")
        assert weston.poll() is None, log.read_text()
        yield dict(XDG_RUNTIME_DIR=str(runtime), WAYLAND_DISPLAY="wayland-1")
    finally:
        os.killpg(weston.pid, signal.SIGTERM)
        weston.wait(10)


def test_on_a_wayland_desktop_the_window_opens_on_x_where_it_was(start_app, home, wayland_session, monkeypatch):
    monkeypatch.delenv("GDK_BACKEND", raising=False)
    state_folder(home).mkdir(parents=True)
    state_file(home).write_text(printed({"main": record(1100, 700, 100, 150)}))

    app = start_app(env=wayland_session)
    window = app.window()
    wait_for(window, "the saved geometry", lambda: outer_position(window) == (100, 150))
    place(window, 300, 200, 1100, 700)
    close(app, window)

    s = saved(home)
    assert (s["width"], s["height"], s["x"], s["y"]) == (1100, 700, 300, 200)


def test_without_an_x_server_the_window_opens_on_wayland(start_app, wayland_session, monkeypatch):
    monkeypatch.delenv("GDK_BACKEND", raising=False)
    monkeypatch.delenv("DISPLAY")

    # The client's side of the protocol goes to stderr: the window is a Wayland toplevel.
    app = start_app(env=dict(wayland_session, WAYLAND_DEBUG="client"))
    app.wait_log(r'xdg_toplevel@\d+\.set_title\("Kovrem"\)', timeout=30)
    assert app.returncode is None
    app.stop()
