"""Stand-ins for programs the application starts (xdg-open, pkexec): each records its arguments and,
when told to, stays in the foreground for a while (as xdg-open does on many desktops, where it lives
as long as the browser it started)."""

import json
import os
import stat

from .wait import wait_until

_SCRIPT = """#!/usr/bin/python3
import json, os, sys, time
here = os.path.dirname(os.path.abspath(__file__))
name = os.path.basename(sys.argv[0])
def is_open(fd):
    try:
        os.fstat(fd)
        return True
    except OSError:
        return False
inherited = [fd for fd in range(3, 4096) if is_open(fd)]
with open(os.path.join(here, name + ".fds"), "a") as f:
    f.write(json.dumps(inherited) + "\\n")
with open(os.path.join(here, name + ".calls"), "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
try:
    time.sleep(float(open(os.path.join(here, name + ".sleep")).read()))
except FileNotFoundError:
    pass
try:
    sys.exit(int(open(os.path.join(here, name + ".status")).read()))
except FileNotFoundError:
    sys.exit(0)
"""


class FakeCommand:
    """An executable `name` in bin_dir (put bin_dir first on the program's PATH)."""

    def __init__(self, bin_dir, name, status=0):
        self.name = name
        self.path = bin_dir / name
        self.calls_path = bin_dir / f"{name}.calls"
        self.path.write_text(_SCRIPT)
        self.path.chmod(self.path.stat().st_mode | stat.S_IXUSR | stat.S_IXGRP | stat.S_IXOTH)
        self.set_status(status)

    def set_status(self, status):
        """The exit status of the next calls."""
        (self.path.parent / f"{self.name}.status").write_text(str(status))

    def set_sleep(self, seconds):
        """How long the next calls stay running after they have recorded their arguments."""
        (self.path.parent / f"{self.name}.sleep").write_text(str(seconds))

    def calls(self):
        """The argument lists of all calls so far, oldest first."""
        if not self.calls_path.exists():
            return []
        return [json.loads(line) for line in self.calls_path.read_text().splitlines() if line]

    def descriptors(self):
        """For each call so far, the descriptors above 2 that it was started with."""
        path = self.path.parent / f"{self.name}.fds"
        if not path.exists():
            return []
        return [json.loads(line) for line in path.read_text().splitlines() if line]

    def wait_call(self, count=1, timeout=15):
        """Waits until `count` calls have been made; returns the argument list of the last of them."""
        wait_until(lambda: len(self.calls()) >= count, timeout,
                   lambda: f"{count} call(s) of {self.name}; got {self.calls()}")
        return self.calls()[count - 1]
