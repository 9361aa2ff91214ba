#!/usr/bin/python3
"""HTTPS test server for the updater's HTTP tests (unit_updater_http).

Usage: test_server.py PORT CERT KEY
Listens on 127.0.0.1:PORT, prints "ready" on stdout once it accepts connections, and serves:
  /valid.json          200, a release document offering 0.2.0 for linux-x86_64-app
  /current.json        200, a release document for 0.1.1
  /invalid.json        200, a release document without "url" and "platforms"
  /html                200, an HTML page
  /no-content          204
  /missing             404 (and every unknown path)
  /status/N            status N, empty body
  /redirect/N          302 to /redirect/N-1, /redirect/1 to /valid.json: N redirects
  /archive.bin         200, 256 KiB of bytes (i*7 mod 256)
  /truncated           200 announcing 1000 bytes, sending 10, then closing
  /to-http             302 to http://panel.kovrem.test/valid.json (a downgrade)
  /big.json            200, a release document padded to 1 MiB + 1 byte, with Content-Length
  /big-unannounced     200, 1 MiB + 1 bytes without Content-Length (the connection closes after)
  /huge-archive        200 announcing 512 MiB + 1 byte, sending a little, then closing
  /stall               200 announcing 1000 bytes, sending 10, then nothing for 60 s
  /trickle             200, 2048 bytes sent 64 at a time every 0.2 s (slow but moving)
  /p/...               204 (for checking the request line of placeholder addresses)
  /__requests          200, JSON list of the requests received so far (path, Accept, User-Agent)
"""
import json
import ssl
import sys
import threading
import time
from http.server import BaseHTTPRequestHandler, ThreadingHTTPServer

MIB = 1 << 20
ARCHIVE = bytes((i * 7) % 256 for i in range(256 * 1024))


def release(version):
    return json.dumps({
        "version": version,
        "notes": "Test release",
        "pub_date": "2024-05-01T12:30:00Z",
        "platforms": {
            "darwin-x86_64-app": {"url": "https://panel.kovrem.test/mac.tar.gz", "signature": "MAC"},
            "linux-x86_64-app": {"url": "https://panel.kovrem.test/archive.bin", "signature": "SIG"},
        },
    }).encode()


PAGES = {
    "/valid.json": (200, "application/json", release("0.2.0")),
    "/current.json": (200, "application/json", release("0.1.1")),
    "/invalid.json": (200, "application/json", b'{"version":"0.2.0"}'),
    "/html": (200, "text/html; charset=utf-8",
              b"<!doctype html><html><head><title>Panel</title></head><body>panel</body></html>"),
    "/archive.bin": (200, "application/octet-stream", ARCHIVE),
}

requests = []
requests_lock = threading.Lock()


class Handler(BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"

    def log_message(self, *args):
        pass

    def reply(self, status, content_type=None, body=b""):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        if status not in (204, 304):
            self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        if status not in (204, 304):
            self.wfile.write(body)

    def head(self, status, content_type, length=None, close=False):
        """Status line and headers of a hand-made response; the body is the caller's."""
        self.send_response(status)
        self.send_header("Content-Type", content_type)
        if length is not None:
            self.send_header("Content-Length", str(length))
        if close:
            self.send_header("Connection", "close")
            self.close_connection = True
        self.end_headers()

    def do_GET(self):
        with requests_lock:
            requests.append({
                "path": self.path,
                "accept": self.headers.get("Accept"),
                "user_agent": self.headers.get("User-Agent"),
            })
        path = self.path.split("?")[0]
        if path == "/__requests":
            with requests_lock:
                body = json.dumps(requests).encode()
            return self.reply(200, "application/json", body)
        if path in PAGES:
            return self.reply(*PAGES[path])
        if path == "/no-content" or path.startswith("/p/"):
            return self.reply(204)
        if path.startswith("/status/"):
            return self.reply(int(path[len("/status/"):]))
        if path.startswith("/redirect/"):
            n = int(path[len("/redirect/"):])
            self.send_response(302)
            self.send_header("Location", "/valid.json" if n <= 1 else "/redirect/%d" % (n - 1))
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/to-http":
            self.send_response(302)
            self.send_header("Location", "http://panel.kovrem.test/valid.json")
            self.send_header("Content-Length", "0")
            self.end_headers()
            return
        if path == "/big.json":
            document = release("0.2.0")
            return self.reply(200, "application/json", document + b" " * (MIB + 1 - len(document)))
        if path == "/big-unannounced":
            self.head(200, "application/json", close=True)
            document = release("0.2.0")
            self.wfile.write(document + b" " * (MIB + 1 - len(document)))
            return
        if path == "/huge-archive":
            self.head(200, "application/octet-stream", 512 * MIB + 1, close=True)
            self.wfile.write(ARCHIVE[:4096])
            return
        if path == "/stall":
            self.head(200, "application/json", 1000, close=True)
            self.wfile.write(b'{"version":')
            self.wfile.flush()
            time.sleep(60)
            return
        if path == "/trickle":
            self.head(200, "application/octet-stream", 2048)
            for start in range(0, 2048, 64):
                self.wfile.write(ARCHIVE[start:start + 64])
                self.wfile.flush()
                time.sleep(0.2)
            return
        if path == "/truncated":
            self.head(200, "application/octet-stream", 1000, close=True)
            self.wfile.write(b"0123456789")
            self.wfile.flush()
            return
        return self.reply(404, "text/plain", b"not found")


class Server(ThreadingHTTPServer):
    def handle_error(self, request, client_address):
        pass  # clients that stop reading on purpose (size caps, stalls)


def main():
    port, cert, key = int(sys.argv[1]), sys.argv[2], sys.argv[3]
    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(cert, key)
    server = Server(("127.0.0.1", port), Handler)
    server.daemon_threads = True
    server.socket = context.wrap_socket(server.socket, server_side=True)
    print("ready", flush=True)
    server.serve_forever()


if __name__ == "__main__":
    main()
