"""Stand-ins for programs the application starts (xdg-open, pkexec): each records its arguments."""

import json
import os
import stat

from .wait import wait_until

_SCRIPT = """#!/usr/bin/python3
import json, os, sys
here = os.path.dirname(os.path.abspath(__file__))
name = os.path.basename(sys.argv[0])
with open(os.path.join(here, name + ".calls"), "a") as f:
    f.write(json.dumps(sys.argv[1:]) + "\\n")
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

    def calls(self):
        """The argument lists of all calls so far, oldest first."""
        if not self.calls_path.exists():
            return []
        return [json.loads(line) for line in self.calls_path.read_text().splitlines() if line]

    def wait_call(self, count=1, timeout=15):
        """Waits until `count` calls have been made; returns the argument list of the last of them."""
        wait_until(lambda: len(self.calls()) >= count, timeout,
                   lambda: f"{count} call(s) of {self.name}; got {self.calls()}")
        return self.calls()[count - 1]
