"""The HTTPS test panel: serves what a test registers and records what it receives."""

import json
import mimetypes
import os
import socket
import ssl
import threading
import time
from dataclasses import dataclass, field
from email.message import Message
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer
from pathlib import Path
from urllib.parse import parse_qs, urlsplit

from .wait import wait_until

REPORT_PATH = "/__report"

# Include in a served page; the page then calls __report({...}) to post its state to the server.
REPORT_SCRIPT = """<script>
window.__report = function (data) {
  return fetch('/__report', {method: 'POST', body: JSON.stringify(data), keepalive: true});
};
</script>"""

DEFAULT_PAGE = f"""<!doctype html><html><head><meta charset="utf-8"><title>Test Panel</title>
{REPORT_SCRIPT}</head><body><h1>Test Panel</h1></body></html>"""


@dataclass
class Request:
    method: str
    path: str  # as sent, with the query
    headers: Message
    body: bytes
    time: float = field(default_factory=time.monotonic)

    @property
    def route(self):
        return urlsplit(self.path).path

    @property
    def query(self):
        return parse_qs(urlsplit(self.path).query, keep_blank_values=True)

    def header(self, name, default=None):
        return self.headers.get(name, default)


@dataclass
class Response:
    status: int = 200
    # bytes, text or a Path; or an iterable of pieces, each written and sent as it comes (a generator
    # may wait between them), with no Content-Length unless one is given
    body: bytes = b""
    headers: dict = field(default_factory=dict)
    version: str = "HTTP/1.0"  # of the status line; the connection is closed after the answer either way


@dataclass
class Connection:
    time: float
    tls: bool  # False when the client closed or failed before the handshake ended


def _as_bytes(body):
    if isinstance(body, Path):
        return body.read_bytes()
    if isinstance(body, str):
        return body.encode()
    return bytes(body)


class PanelServer:
    """An HTTP(S) server on host:port with a routing table that tests fill.

    route(path, body, status=..., content_type=..., headers=..., method=...) registers a fixed answer;
    route(path, handler=fn) calls fn(Request) -> Response for each request (a handler that raises
    drops the connection without an answer). Unknown paths get 404.
    Every request is kept in .requests (reports posted to /__report go to .reports instead), every
    accepted connection in .connections. stop() closes the port (the panel is down); start() opens it.
    """

    def __init__(self, host="127.0.0.1", port=443, cert="server", tls=True):
        self.host, self.port, self.cert, self.tls = host, port, cert, tls
        self.requests, self.reports, self.connections = [], [], []
        self._routes = {}
        self._lock = threading.Lock()
        self._server = None
        self._thread = None

    # --- routing ---

    def route(self, path, body=b"", *, status=200, content_type=None, headers=None, method=None,
              json_body=None, handler=None):
        if handler is None:
            if json_body is not None:
                body, content_type = json.dumps(json_body), content_type or "application/json"
            if content_type is None:
                guessed, encoding = mimetypes.guess_type(path)
                content_type = ("application/gzip" if encoding == "gzip" else guessed) or \
                    "text/html; charset=utf-8"
            fixed_headers = {"Content-Type": content_type, **(headers or {})}

            def handler(_request, status=status, body=body):
                return Response(status, _as_bytes(body), dict(fixed_headers))
        with self._lock:
            self._routes[(method.upper() if method else None, path)] = handler

    def unroute(self, path, method=None):
        with self._lock:
            self._routes.pop((method.upper() if method else None, path), None)

    def _handler_for(self, method, path):
        with self._lock:
            return self._routes.get((method, path)) or self._routes.get((None, path))

    # --- records ---

    def _record(self, kind, item):
        with self._lock:
            getattr(self, kind).append(item)

    def requests_to(self, path, method=None):
        with self._lock:
            return [r for r in self.requests if r.route == path and (method is None or r.method == method)]

    def wait_request(self, path, method="GET", timeout=15, count=1):
        """Waits until `count` requests to path (without query) have arrived; returns the last one."""
        wait_until(lambda: len(self.requests_to(path, method)) >= count, timeout,
                   lambda: f"{count} {method} request(s) to {path}; got: {self.request_lines()}")
        return self.requests_to(path, method)[count - 1]

    def wait_report(self, match=None, timeout=15):
        """Waits for a report (posted JSON) for which match(report) is true, or whose items include
        all of match's when match is a dict; returns it."""
        wanted_text = repr(match)
        if isinstance(match, dict):
            wanted = match
            match = lambda r: isinstance(r, dict) and all(r.get(k) == v for k, v in wanted.items())

        def find():
            with self._lock:
                return next(((r,) for r in self.reports if match is None or match(r)), None)

        return wait_until(find, timeout, lambda: f"a report matching {wanted_text}; got: {self.reports}")[0]

    def request_lines(self):
        with self._lock:
            return [f"{r.method} {r.path}" for r in self.requests]

    # --- life cycle ---

    def start(self, cert=None):
        if self._server:
            return
        if cert:
            self.cert = cert
        context = None
        if self.tls:
            pki = Path(os.environ["KOVREM_TEST_PKI"])
            context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
            context.load_cert_chain(pki / f"{self.cert}.crt", pki / f"{self.cert}.key")
        self._server = _Server((self.host, self.port), _Handler, self, context)
        self._thread = threading.Thread(target=self._server.serve_forever, daemon=True)
        self._thread.start()

    def stop(self):
        if not self._server:
            return
        self._server.shutdown()
        self._server.server_close()
        self._thread.join()
        self._server = self._thread = None

    @property
    def running(self):
        return self._server is not None


class _Server(ThreadingHTTPServer):
    daemon_threads = True

    def __init__(self, address, handler, panel, context):
        self.panel, self.context = panel, context
        if ":" in address[0]:
            self.address_family = socket.AF_INET6
        super().__init__(address, handler)

    def finish_request(self, request, client_address):
        # The handshake runs here, in the connection's own thread, so a client that connects and
        # stays silent (or closes at once) holds up nobody else.
        if self.context:
            try:
                request = self.context.wrap_socket(request, server_side=True)
            except (OSError, ssl.SSLError):
                self.panel._record("connections", Connection(time.monotonic(), False))
                return
        self.panel._record("connections", Connection(time.monotonic(), True))
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        pass  # clients that drop the connection mid-answer are part of the tests


class _Handler(BaseHTTPRequestHandler):
    server_version = "KovremTestPanel/1"

    def log_message(self, *args):
        pass

    def _serve(self):
        panel = self.server.panel
        length = int(self.headers.get("Content-Length") or 0)
        body = self.rfile.read(length) if length else b""
        req = Request(self.command, self.path, self.headers, body)

        if req.route == REPORT_PATH:
            if self.command == "POST":
                try:
                    panel._record("reports", json.loads(body or b"null"))
                except ValueError:
                    panel._record("reports", body.decode(errors="replace"))
            return self._answer(Response(204, b"", {
                "Access-Control-Allow-Origin": "*", "Access-Control-Allow-Headers": "*",
                "Access-Control-Allow-Methods": "POST, OPTIONS"}))

        panel._record("requests", req)
        handler = panel._handler_for(self.command, req.route)
        if handler is None and self.command == "HEAD":
            handler = panel._handler_for("GET", req.route)
        answer = handler(req) if handler else None
        if answer is None:
            return self._answer(Response(404, b"not found\n", {"Content-Type": "text/plain"}))
        if isinstance(answer, tuple):
            answer = Response(*answer)
        self._answer(answer)

    def _answer(self, answer):
        pieces = None if isinstance(answer.body, (bytes, bytearray, memoryview, str, Path)) else answer.body
        body = b"" if pieces is not None else _as_bytes(answer.body)
        self.protocol_version = answer.version
        self.close_connection = True
        self.send_response(answer.status)
        names = {k.lower() for k in answer.headers}
        for name, value in answer.headers.items():
            self.send_header(name, value)
        if "content-length" not in names and pieces is None:
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if self.command != "HEAD":
            try:
                for piece in [body] if pieces is None else pieces:
                    self.wfile.write(_as_bytes(piece))
            except (BrokenPipeError, ConnectionResetError, socket.timeout):
                pass

    do_GET = do_POST = do_PUT = do_DELETE = do_HEAD = do_OPTIONS = do_PATCH = _serve
