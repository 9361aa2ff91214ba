"""Windows on the test display, seen and driven the way a user and the window manager would:
xdotool, xprop and xwininfo, plus client messages to the window manager through Xlib."""

import ctypes
import ctypes.util
import re
import subprocess
from dataclasses import dataclass

from .wait import wait_until


def run(*argv):
    return subprocess.run(argv, check=True, capture_output=True, encoding="utf-8", errors="replace").stdout


def screenshot(path):
    """Saves the whole screen as PNG."""
    subprocess.run(["import", "-window", "root", str(path)], check=True, capture_output=True)
    return path


def find_windows(title, pid=None):
    """Visible windows whose title is exactly `title` (and, if given, whose _NET_WM_PID is pid)."""
    found = subprocess.run(["xdotool", "search", "--onlyvisible", "--name", f"^{re.escape(title)}$"],
                           capture_output=True, text=True).stdout.split()
    windows = [Window(int(w)) for w in found]
    return [w for w in windows if pid is None or w.pid() == pid]


def wait_window(title, pid=None, timeout=15):
    return wait_until(lambda: (find_windows(title, pid) or [None])[0], timeout,
                      f"a visible window titled {title!r}" + (f" of process {pid}" if pid else ""))


@dataclass(frozen=True)
class Geometry:
    x: int
    y: int
    width: int
    height: int


class Window:
    def __init__(self, wid):
        self.wid = wid

    def __repr__(self):
        return f"Window(0x{self.wid:x})"

    # --- reading ---

    def prop(self, name):
        """xprop's text for one property, without the "NAME(TYPE) = " part; None when unset."""
        out = subprocess.run(["xprop", "-id", str(self.wid), name], capture_output=True, text=True).stdout
        return out.partition("=")[2].strip() if "=" in out else None

    def pid(self):
        value = self.prop("_NET_WM_PID")
        return int(value) if value and value.isdigit() else None

    def title(self):
        return run("xdotool", "getwindowname", str(self.wid)).removesuffix("\n")

    def geometry(self):
        """The client area (without the window manager's frame) in screen coordinates."""
        info = run("xwininfo", "-id", str(self.wid))
        field = lambda name: int(re.search(rf"^\s*{name}:\s*(-?\d+)", info, re.M).group(1))
        return Geometry(field("Absolute upper-left X"), field("Absolute upper-left Y"),
                        field("Width"), field("Height"))

    def frame_extents(self):
        """(left, right, top, bottom) of the window manager's frame."""
        value = self.prop("_NET_FRAME_EXTENTS")
        return tuple(int(v) for v in value.split(",")) if value else (0, 0, 0, 0)

    def normal_hints(self):
        """WM_NORMAL_HINTS as {"minimum size": (w, h), "maximum size": ..., ...}."""
        out = run("xprop", "-id", str(self.wid), "WM_NORMAL_HINTS")
        hints = {}
        for m in re.finditer(r"program specified ([a-z ]+?): (-?\d+) by (-?\d+)", out):
            hints[m.group(1)] = (int(m.group(2)), int(m.group(3)))
        return hints

    def min_size(self):
        return self.normal_hints().get("minimum size")

    def states(self):
        """The _NET_WM_STATE atoms, without the prefix, lower case: {"fullscreen", "maximized_vert"}."""
        value = self.prop("_NET_WM_STATE") or ""
        return {s.strip().removeprefix("_NET_WM_STATE_").lower() for s in value.split(",") if s.strip()}

    def is_fullscreen(self):
        return "fullscreen" in self.states()

    def is_maximized(self):
        return {"maximized_vert", "maximized_horz"} <= self.states()

    def exists(self):
        return subprocess.run(["xwininfo", "-id", str(self.wid)], capture_output=True).returncode == 0

    # --- acting ---

    def activate(self):
        run("xdotool", "windowactivate" if _wm_running() else "windowfocus", "--sync", str(self.wid))

    def key(self, *keys):
        """Key presses as a user types them (xdotool names: "ctrl+plus", "F11", "Return")."""
        self.activate()
        run("xdotool", "key", "--clearmodifiers", "--delay", "50", *keys)

    def type(self, text):
        self.activate()
        run("xdotool", "type", "--clearmodifiers", "--delay", "20", text)

    def click(self, x, y, button=1):
        """A click at (x, y) inside the client area."""
        self.activate()
        run("xdotool", "mousemove", "--window", str(self.wid), str(x), str(y), "click", str(button))

    def resize(self, width, height):
        """Asks for a client size; the window manager applies the window's size hints."""
        run("xdotool", "windowsize", str(self.wid), str(width), str(height))

    def move(self, x, y):
        run("xdotool", "windowmove", str(self.wid), str(x), str(y))

    def close(self):
        """The window manager's close (as the title bar's close button): the client gets
        WM_DELETE_WINDOW. Without a window manager the request goes to the client directly."""
        if _wm_running():
            _send(self.wid, "_NET_CLOSE_WINDOW", [0, 2], to_root=True)
        else:
            _send(self.wid, "WM_PROTOCOLS", [_atom("WM_DELETE_WINDOW"), 0], to_root=False)

    def set_state(self, add, *states):
        """Asks the window manager to add or remove states ("fullscreen", "maximized_vert", ...)."""
        atoms = [_atom("_NET_WM_STATE_" + s.upper()) for s in states] + [0, 0]
        _send(self.wid, "_NET_WM_STATE", [1 if add else 0, atoms[0], atoms[1], 2], to_root=True)

    def maximize(self, on=True):
        self.set_state(on, "maximized_vert", "maximized_horz")

    def fullscreen(self, on=True):
        self.set_state(on, "fullscreen")


def _wm_running():
    return "window id" in subprocess.run(["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"],
                                         capture_output=True, text=True).stdout


# --- Xlib client messages (xdotool 3.2016 has no WM close or state request) ---

_xlib = None


class _ClientMessage(ctypes.Structure):
    _fields_ = [("type", ctypes.c_int), ("serial", ctypes.c_ulong), ("send_event", ctypes.c_int),
                ("display", ctypes.c_void_p), ("window", ctypes.c_ulong),
                ("message_type", ctypes.c_ulong), ("format", ctypes.c_int),
                ("data", ctypes.c_long * 5)]


class _Event(ctypes.Union):
    _fields_ = [("xclient", _ClientMessage), ("pad", ctypes.c_long * 24)]


def _lib():
    global _xlib
    if _xlib is None:
        lib = ctypes.CDLL(ctypes.util.find_library("X11"))
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XSendEvent.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_long,
                                   ctypes.c_void_p]
        lib.XFlush.argtypes = lib.XCloseDisplay.argtypes = lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        _xlib = lib
    return _xlib


def _atom(name):
    lib = _lib()
    display = lib.XOpenDisplay(None)
    try:
        return lib.XInternAtom(display, name.encode(), 0)
    finally:
        lib.XCloseDisplay(display)


def _send(wid, message_type, data, to_root):
    lib = _lib()
    display = lib.XOpenDisplay(None)
    if not display:
        raise RuntimeError("cannot open the X display")
    try:
        event = _Event()
        event.xclient.type = 33  # ClientMessage
        event.xclient.window = wid
        event.xclient.message_type = lib.XInternAtom(display, message_type.encode(), 0)
        event.xclient.format = 32
        for i, value in enumerate(data[:5]):
            event.xclient.data[i] = value
        if to_root:
            mask = (1 << 19) | (1 << 20)  # SubstructureNotify | SubstructureRedirect
            lib.XSendEvent(display, lib.XDefaultRootWindow(display), 0, mask, ctypes.byref(event))
        else:
            lib.XSendEvent(display, wid, 0, 0, ctypes.byref(event))
        lib.XFlush(display)
    finally:
        lib.XCloseDisplay(display)


# --- Map requests as the X server delivers them to the window manager (RECORD extension) ---

class _RecordRange8(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ubyte), ("last", ctypes.c_ubyte)]


class _RecordRange16(ctypes.Structure):
    _fields_ = [("first", ctypes.c_ushort), ("last", ctypes.c_ushort)]


class _RecordExtRange(ctypes.Structure):
    _fields_ = [("ext_major", _RecordRange8), ("ext_minor", _RecordRange16)]


class _RecordRange(ctypes.Structure):
    _fields_ = [("core_requests", _RecordRange8), ("core_replies", _RecordRange8),
                ("ext_requests", _RecordExtRange), ("ext_replies", _RecordExtRange),
                ("delivered_events", _RecordRange8), ("device_events", _RecordRange8),
                ("errors", _RecordRange8), ("client_started", ctypes.c_int), ("client_died", ctypes.c_int)]


class _RecordInterceptData(ctypes.Structure):
    _fields_ = [("id_base", ctypes.c_ulong), ("server_time", ctypes.c_ulong), ("client_seq", ctypes.c_ulong),
                ("category", ctypes.c_int), ("client_swapped", ctypes.c_int),
                ("data", ctypes.POINTER(ctypes.c_ubyte)), ("data_len", ctypes.c_ulong)]


_RECORD_CALLBACK = ctypes.CFUNCTYPE(None, ctypes.c_void_p, ctypes.POINTER(_RecordInterceptData))


class MapRequests:
    """Records the MapRequest events that the X server hands to the window manager, which it sends
    even when the manager is stopped and reads nothing: `delivered(wid)` tells whether the request
    to map window `wid` has reached it. Use as a context manager, started before the window maps."""

    MAP_REQUEST = 20

    def __enter__(self):
        xlib = _lib()
        tst = ctypes.CDLL(ctypes.util.find_library("Xtst"))
        tst.XRecordAllocRange.restype = ctypes.POINTER(_RecordRange)
        tst.XRecordCreateContext.restype = ctypes.c_ulong
        tst.XRecordCreateContext.argtypes = [ctypes.c_void_p, ctypes.c_int, ctypes.POINTER(ctypes.c_ulong),
                                             ctypes.c_int, ctypes.POINTER(ctypes.POINTER(_RecordRange)),
                                             ctypes.c_int]
        tst.XRecordEnableContextAsync.argtypes = [ctypes.c_void_p, ctypes.c_ulong, _RECORD_CALLBACK,
                                                  ctypes.c_void_p]
        tst.XRecordProcessReplies.argtypes = [ctypes.c_void_p]
        tst.XRecordDisableContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        tst.XRecordFreeContext.argtypes = [ctypes.c_void_p, ctypes.c_ulong]
        tst.XRecordFreeData.argtypes = [ctypes.POINTER(_RecordInterceptData)]
        self._tst = tst
        self._control = xlib.XOpenDisplay(None)
        self._data = xlib.XOpenDisplay(None)
        if not self._control or not self._data:
            raise RuntimeError("cannot open the X display")
        self.windows = set()
        record_range = tst.XRecordAllocRange()
        record_range.contents.delivered_events.first = self.MAP_REQUEST
        record_range.contents.delivered_events.last = self.MAP_REQUEST
        all_clients = ctypes.c_ulong(3)  # XRecordAllClients
        self._context = tst.XRecordCreateContext(self._control, 0, ctypes.byref(all_clients), 1,
                                                 ctypes.byref(record_range), 1)
        xlib.XFree(record_range)
        xlib.XSync(self._control, 0)
        self._callback = _RECORD_CALLBACK(self._intercept)
        if not self._context or not tst.XRecordEnableContextAsync(self._data, self._context, self._callback, None):
            raise RuntimeError("cannot record X events")
        return self

    def _intercept(self, _closure, intercepted):
        data = intercepted.contents
        if data.category == 0 and data.data_len * 4 >= 12 and (data.data[0] & 0x7F) == self.MAP_REQUEST:
            self.windows.add(int.from_bytes(bytes(data.data[8:12]), "little"))
        self._tst.XRecordFreeData(intercepted)

    def delivered(self, wid):
        self._tst.XRecordProcessReplies(self._data)
        return wid in self.windows

    def __exit__(self, *_):
        xlib = _lib()
        self._tst.XRecordDisableContext(self._control, self._context)
        self._tst.XRecordFreeContext(self._control, self._context)
        xlib.XSync(self._control, 0)
        xlib.XCloseDisplay(self._data)
        xlib.XCloseDisplay(self._control)
