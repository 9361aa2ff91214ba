"""Name resolution and addresses inside the sandbox's private network."""

import os
import socket
from contextlib import contextmanager
from pathlib import Path


class Hosts:
    """The sandbox's /etc/hosts, rewritten in place (the resolver reads it on every look-up).
    set() replaces every entry but localhost's; restore() brings back the sandbox's."""

    def __init__(self):
        self.path = Path(os.environ["KOVREM_SANDBOX_HOSTS"])
        self.original = self.path.read_text()

    def set(self, entries):
        """entries: (name, address) pairs; a name may come more than once. panel.kovrem.test is gone
        unless it is among them. getaddrinfo sorts a name's addresses (RFC 6724) whatever the file's
        order: ::1 comes before IPv4 (but AI_ADDRCONFIG drops it here), and of two 127.x addresses
        the one with the longer prefix in common with 127.0.0.1 comes first (127.0.0.1 itself always)."""
        base = "127.0.0.1 localhost\n::1 localhost\n"
        self._write(base + "".join(f"{address} {name}\n" for name, address in entries))

    def restore(self):
        self._write(self.original)

    def _write(self, text):
        with open(self.path, "r+") as f:  # same file: the bind mount over /etc/hosts stays
            f.seek(0)
            f.write(text)
            f.truncate()


@contextmanager
def unresponsive(address, port=443):
    """A TCP port on a loopback address that never completes a connection: a listener whose
    accept queue is full, so the kernel drops further SYNs and a connect runs into its time-out."""
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    listener = socket.socket(family, socket.SOCK_STREAM)
    listener.setsockopt(socket.SOL_SOCKET, socket.SO_REUSEADDR, 1)
    listener.bind((address, port))
    listener.listen(0)
    fillers = []
    try:
        for _ in range(2):
            s = socket.socket(family, socket.SOCK_STREAM)
            s.setblocking(False)
            s.connect_ex((address, port))
            fillers.append(s)
        yield (address, port)
    finally:
        for s in fillers:
            s.close()
        listener.close()
