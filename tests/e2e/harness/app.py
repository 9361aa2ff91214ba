"""A program under test: started with its output in files, read back while it runs."""

import os
import re
import signal
import subprocess

from .wait import wait_until
from . import x11


class AppProcess:
    def __init__(self, argv, env, log_dir, name):
        self.argv = [str(a) for a in argv]
        self.stdout_path = log_dir / f"{name}.stdout"
        self.stderr_path = log_dir / f"{name}.stderr"
        with open(self.stdout_path, "wb") as out, open(self.stderr_path, "wb") as err:
            # Its own session, so stopping it also stops the processes it started.
            self.proc = subprocess.Popen(self.argv, env=env, stdin=subprocess.DEVNULL, stdout=out,
                                         stderr=err, start_new_session=True)

    @property
    def pid(self):
        return self.proc.pid

    @property
    def returncode(self):
        return self.proc.poll()

    def log(self):
        """Everything written on stderr so far."""
        return self.stderr_path.read_bytes().decode("utf-8", errors="replace")

    def mark(self):
        """A position in the log; pass it as `after` to look only at what comes later."""
        return len(self.log())

    def find_log(self, pattern, after=0):
        return re.compile(pattern, re.M).search(self.log(), after)

    def wait_log(self, pattern, timeout=15, after=0):
        """Waits for a line matching the regular expression on stderr; returns the match.
        Fails at once when the program ends without writing it."""
        regex = re.compile(pattern, re.M)

        def check():
            ended = self.proc.poll() is not None
            found = regex.search(self.log(), after)
            if found or not ended:
                return found
            raise AssertionError(f"{self.argv[0]} ended with status {self.proc.returncode} before "
                                 f"logging /{pattern}/; stderr ends:\n{self.log_tail()}")

        return wait_until(check, timeout, lambda: f"/{pattern}/ on stderr; it ends:\n{self.log_tail()}")

    def log_tail(self, lines=30):
        return "\n".join(self.log().splitlines()[-lines:])

    def wait_exit(self, timeout=15):
        """Waits for the program to end; returns its exit status (negative: killed by that signal)."""
        try:
            return self.proc.wait(timeout)
        except subprocess.TimeoutExpired:
            raise AssertionError(f"{self.argv[0]} still runs after {timeout} s; stderr ends:\n"
                                 f"{self.log_tail()}") from None

    def signal(self, sig):
        self.proc.send_signal(sig)

    def stop(self, grace=3):
        """Ends the program and what it started: SIGTERM, then SIGKILL after `grace` seconds."""
        for sig, wait in ((signal.SIGTERM, grace), (signal.SIGKILL, 5)):
            if self.proc.poll() is not None:
                break
            try:
                os.killpg(self.proc.pid, sig)
            except ProcessLookupError:
                break
            try:
                self.proc.wait(wait)
            except subprocess.TimeoutExpired:
                pass
        try:
            os.killpg(self.proc.pid, signal.SIGKILL)  # helpers left behind in its session
        except ProcessLookupError:
            pass

    def window(self, title="Kovrem", timeout=15):
        """The program's visible top-level window with that title."""
        return x11.wait_window(title, pid=self.pid, timeout=timeout)
