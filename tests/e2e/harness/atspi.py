"""What an application's windows show, read from its accessibility tree (AT-SPI): the labels,
buttons, fields and lists of a dialog, as a user sees them. The program must run with its
accessibility bridge on: start it with env=ENV (the sandbox turns the bridge off by default)."""

import subprocess

import gi

gi.require_version("Atspi", "2.0")
from gi.repository import Atspi  # noqa: E402

from .wait import wait_until  # noqa: E402

ENV = {"NO_AT_BRIDGE": "0"}

Atspi.init()


class Node:
    def __init__(self, accessible):
        self.acc = accessible

    def __repr__(self):
        return f"Node({self.role()!r}, {self.name()!r})"

    def name(self):
        return self.acc.get_name() or ""

    def role(self):
        return self.acc.get_role_name() or ""

    def children(self):
        return [Node(c) for c in (self.acc.get_child_at_index(i) for i in range(self.acc.get_child_count()))
                if c is not None]

    def walk(self):
        """This node and everything below it, depth first, showing nodes only."""
        yield self
        for child in self.children():
            if child.showing():
                yield from child.walk()

    def showing(self):
        states = self.acc.get_state_set()
        return states.contains(Atspi.StateType.SHOWING) or self.role() in ("frame", "dialog", "alert")

    def has_state(self, state):
        return self.acc.get_state_set().contains(state)

    def find_all(self, role=None, name=None):
        return [n for n in self.walk() if (role is None or n.role() == role) and (name is None or n.name() == name)]

    def find(self, role=None, name=None):
        found = self.find_all(role, name)
        return found[0] if found else None

    def extents(self):
        """(x, y, width, height) on the screen."""
        r = self.acc.get_extents(Atspi.CoordType.SCREEN)
        return r.x, r.y, r.width, r.height

    def value(self):
        return Atspi.Value.get_current_value(self.acc)

    def set_value(self, value):
        Atspi.Value.set_current_value(self.acc, value)

    def click(self):
        """A mouse click in the middle of the node, as a user makes it."""
        x, y, w, h = self.extents()
        subprocess.run(["xdotool", "mousemove", "--sync", str(x + w // 2), str(y + h // 2), "click", "1"],
                       check=True, capture_output=True)


def application(pid, timeout=15):
    """The accessible application of the process."""
    def find():
        desktop = Atspi.get_desktop(0)
        for i in range(desktop.get_child_count()):
            app = desktop.get_child_at_index(i)
            if app is not None and app.get_process_id() == pid:
                return Node(app)
        return None
    return wait_until(find, timeout, f"the accessible application of process {pid}")


def window(pid, title, roles=("frame", "dialog", "alert"), timeout=15):
    """The application's shown top-level window with that title and one of those roles."""
    def find():
        return next((w for w in application(pid).children() if w.name() == title and w.role() in roles
                     and w.has_state(Atspi.StateType.SHOWING)), None)
    return wait_until(find, timeout, f"a shown {'/'.join(roles)} titled {title!r} in the accessibility tree")


def buttons(node):
    """The labels of the push buttons, left to right as shown."""
    found = sorted(node.find_all(role="push button"), key=lambda b: b.extents()[0])
    return [b.name() for b in found]
