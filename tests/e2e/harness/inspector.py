"""WebKit's remote inspector, as far as the end-to-end tests need it: the application is started
with WEBKIT_INSPECTOR_HTTP_SERVER on a loopback port, and script runs in the page that its web view
shows."""

import base64
import itertools
import json
import os
import re
import socket
import struct
import threading
import urllib.request

from .wait import wait_until


class Inspector:
    """Runs script in the page that the application's web view shows, through the inspector's
    HTTP server: a WebSocket that carries the inspector protocol for the page's targets."""

    def __init__(self, port, timeout=15):
        listing = wait_until(lambda: self._listing(port), timeout, "an inspectable page")
        path = re.search(r"/socket/\d+/\d+/WebPage", listing).group(0)
        self._sock = socket.create_connection(("127.0.0.1", port), timeout=timeout)
        key = base64.b64encode(os.urandom(16)).decode()
        self._sock.sendall((f"GET {path} HTTP/1.1\r\nHost: 127.0.0.1:{port}\r\nUpgrade: websocket\r\n"
                            f"Connection: Upgrade\r\nSec-WebSocket-Key: {key}\r\n"
                            "Sec-WebSocket-Version: 13\r\n\r\n").encode())
        head = b""
        while not head.endswith(b"\r\n\r\n"):
            head += self._read(1)
        assert head.split(b" ")[1] == b"101", head
        self._sock.settimeout(None)
        self._ids = itertools.count(1)
        self._lock = threading.Condition()
        self._target = None  # the page target that is committed now
        self._answers = {}
        self._events = []  # the page targets' own events, e.g. the Network domain's
        threading.Thread(target=self._receive, daemon=True).start()

    @staticmethod
    def _listing(port):
        try:
            text = urllib.request.urlopen(f"http://127.0.0.1:{port}/", timeout=2).read().decode()
        except OSError:
            return None
        return text if "/WebPage" in text else None

    def close(self):
        self._sock.close()

    def _read(self, n):
        data = b""
        while len(data) < n:
            chunk = self._sock.recv(n - len(data))
            if not chunk:
                raise EOFError
            data += chunk
        return data

    def _send(self, message):
        data = json.dumps(message).encode()
        mask = os.urandom(4)
        n = len(data)
        head = bytes([0x81]) + (bytes([0x80 | n]) if n < 126 else
                                bytes([0x80 | 126]) + struct.pack(">H", n) if n < 1 << 16 else
                                bytes([0x80 | 127]) + struct.pack(">Q", n))
        self._sock.sendall(head + mask + bytes(b ^ mask[i % 4] for i, b in enumerate(data)))

    def _receive(self):
        message = b""
        try:
            while True:
                first, second = self._read(2)
                n = second & 0x7F
                if n == 126:
                    n = struct.unpack(">H", self._read(2))[0]
                elif n == 127:
                    n = struct.unpack(">Q", self._read(8))[0]
                payload = self._read(n)
                opcode = first & 0x0F
                if opcode == 8:
                    return
                if opcode in (0, 1, 2):
                    message += payload
                    if first & 0x80:
                        self._dispatch(json.loads(message))
                        message = b""
        except (EOFError, OSError):
            pass

    def _dispatch(self, message):
        method, params = message.get("method"), message.get("params", {})
        with self._lock:
            if method == "Target.targetCreated":
                info = params["targetInfo"]
                if info.get("type") == "page" and not info.get("isProvisional"):
                    self._target = info["targetId"]
            elif method == "Target.didCommitProvisionalTarget":
                self._target = params["newTargetId"]
            elif method == "Target.dispatchMessageFromTarget":
                inner = json.loads(params["message"])
                if "id" in inner:
                    self._answers[inner["id"]] = inner
                elif "method" in inner:
                    self._events.append(inner)
            self._lock.notify_all()

    def _call(self, method, timeout, **params):
        with self._lock:
            if not self._lock.wait_for(lambda: self._target, timeout):
                raise AssertionError("the inspector names no page")
            target = self._target
        number = next(self._ids)
        self._send({"id": number, "method": "Target.sendMessageToTarget",
                    "params": {"targetId": target,
                               "message": json.dumps({"id": number, "method": method, "params": params})}})
        with self._lock:
            if not self._lock.wait_for(lambda: number in self._answers, timeout):
                raise TimeoutError(f"no answer to {method}")
            answer = self._answers.pop(number)
        if "error" in answer:
            raise AssertionError(f"{method}: {answer['error']}")
        return answer["result"]

    def evaluate(self, expression, timeout=10):
        """The value of a script expression in the page, a promise awaited; raises on an exception."""
        result = self._call("Runtime.evaluate", timeout, expression=f"Promise.resolve(({expression}))")
        if result.get("wasThrown"):
            raise AssertionError(f"{expression}: {result['result'].get('description')}")
        result = self._call("Runtime.awaitPromise", timeout,
                            promiseObjectId=result["result"]["objectId"], returnByValue=True)
        if result.get("wasThrown"):
            raise AssertionError(f"{expression}: {result['result'].get('description')}")
        return result["result"].get("value")

    def enable(self, domain, timeout=10):
        """Turns on an inspector domain ("Network") in the page; its events are then kept."""
        self._call(f"{domain}.enable", timeout)

    def events(self, method):
        """The parameters of the events of that name seen so far, oldest first."""
        with self._lock:
            return [e.get("params", {}) for e in self._events if e["method"] == method]

    def poll(self, expression, timeout=15):
        """evaluate() again and again until it gives something true (a page being replaced may
        not answer in between); returns that."""
        def attempt():
            try:
                return self.evaluate(expression, timeout=2)
            except (TimeoutError, AssertionError):
                return None
        return wait_until(attempt, timeout, f"`{expression}` in the page")
