#!/usr/bin/env python3
"""The benchmark's page server: a stand-in platform over HTTPS, and the
launcher's files over plain HTTP for a browser that cannot load ruvo://.

    page_server.py --cert-dir DIR [--launcher-dir DIR] [--soak-ms MS] [--max-lifetime S]

Listens on 127.0.0.1 only and prints one JSON line once it listens:
{"https_port": N, "http_port": M} (M is null without --launcher-dir). Then
every event is one JSON line on standard output, stamped on arrival with
time.monotonic() (CLOCK_MONOTONIC, the clock the benchmark starts its runs
with) and time.time():

    {"event": "first-script", "monotonic": ..., "wall": ..., "data": {...}}
    {"event": "loaded", ...}      the page's navigation timing after `load`
    {"event": "tick", ...}        soak page: every 10 s, its count of updates
    {"event": "request", "path": ...}  a GET of /mobile/setup/ or of the page

HTTPS, certificate RUVO_TEST_CERT_DIR/server.pem (tests/fake_platform/test_network.sh
makes it, for tavi.test, *.tavi.test and 127.0.0.1):

- GET /mobile/setup/: the discovery answer of a healthy server, so that the
  application's start-up check passes;
- GET /api/v1/apps/updates/...: 204, no update;
- GET /ruvo/ and anything under it: a small platform page whose first script,
  in the head, sends a "first-script" beacon to /__bench__/beacon; with
  --soak-ms, the soak page instead: its script replaces the page's content and
  document.title every MS milliseconds;
- GET /__bench__/beacon?JSON (URL-encoded): the page's reports, printed as
  above; 204. A GET rather than a POST: the report then travels on a connection
  already open in every engine (WebKit opens a new one for each POST), so that
  its arrival times the script, not a TLS handshake. POST is still accepted.

HTTP (--launcher-dir): GET of the files under that directory.

It stops when its standard input closes, or after --max-lifetime seconds.
Python standard library only.
"""

from __future__ import annotations

import argparse
import http.server
import json
import mimetypes
import os
import pathlib
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse

DISCOVERY = {"service": "tavi-web", "version": "2026.11", "reachable": True, "backend_reachable": True}
UPDATES_PREFIX = "/api/v1/apps/updates/"
BEACON_PATH = "/__bench__/beacon"
MAX_BEACON_BYTES = 64 * 1024

# The first script reports as early as it can: inline, first thing in the head.
_FIRST_SCRIPT = """
<script>
(function () {
  var now = performance.now();
  var report = function (event, data) {
    data.event = event;
    data.href = location.href;
    var address = "%(beacon)s?" + encodeURIComponent(JSON.stringify(data));
    // A GET, which every engine may send on the page's own connection: WebKit
    // never sends a POST on a reused connection and would add a TLS handshake.
    try {
      fetch(address, {keepalive: true, cache: "no-store"}).catch(function () {});
    } catch (error) {
      new Image().src = address;
    }
  };
  report("first-script", {time_origin: performance.timeOrigin, now: now,
                          wall_ms: performance.timeOrigin + now, user_agent: navigator.userAgent});
  window.__benchReport = report;
  addEventListener("load", function () {
    setTimeout(function () {
      var entry = performance.getEntriesByType("navigation")[0];
      report("loaded", {timing: entry ? entry.toJSON() : null, now: performance.now()});
    }, 0);
  });
})();
</script>
""" % {"beacon": BEACON_PATH}

PLATFORM_PAGE = """<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Ruvo</title>
%(script)s
<style>
  body { font: 15px/1.4 sans-serif; margin: 0; background: #f5f7fa; color: #1c2430; }
  header { background: #3874ff; color: white; padding: 14px 24px; font-weight: 600; }
  main { padding: 24px; }
  li { margin: 6px 0; }
</style>
</head>
<body>
<header>TAVI · Ruvo</header>
<main>
  <h1>Accueil</h1>
  <p>Page de mesure : la première exécution de script est signalée au serveur.</p>
  <ul>
    <li>Discussions</li><li>Activité</li><li>Réunions</li><li>Échanges</li>
  </ul>
</main>
</body>
</html>
"""

SOAK_PAGE = """<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Ruvo</title>
%(script)s
<style>
  body { font: 14px/1.3 sans-serif; margin: 0; background: #f5f7fa; color: #1c2430; }
  main { padding: 16px; columns: 3; }
  p { margin: 2px 0; }
</style>
</head>
<body>
<main id="content"></main>
<script>
(function () {
  var interval = %(interval)d;
  var count = 0;
  var content = document.getElementById("content");
  function update() {
    count += 1;
    // New nodes every time: the old ones become garbage.
    var fragment = document.createDocumentFragment();
    for (var i = 0; i < 60; i++) {
      var line = document.createElement("p");
      line.textContent = "Message " + count + "." + i + " " + Math.random().toString(36).slice(2);
      if (i %% 7 === 0) line.style.color = "hsl(" + ((count * 13 + i) %% 360) + ", 60%%, 40%%)";
      fragment.appendChild(line);
    }
    content.replaceChildren(fragment);
    // A changing unread count, as the platform shows it in the title.
    document.title = "(" + (count %% 10) + ") Ruvo " + count;
  }
  setInterval(update, interval);
  setInterval(function () { window.__benchReport("tick", {count: count, now: performance.now()}); }, 10000);
})();
</script>
</body>
</html>
"""


def _emit(lock: threading.Lock, record: dict) -> None:
    line = json.dumps(record, separators=(",", ":"))
    with lock:
        sys.stdout.write(line + "\n")
        sys.stdout.flush()


class _Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = True


def _make_platform_handler(page: bytes, lock: threading.Lock):
    class Handler(http.server.BaseHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        server_version = "RuvoBenchPage/1"
        timeout = 60

        def setup(self) -> None:
            # The handshake in this connection's thread, not in the accepting one.
            self.request.settimeout(self.timeout)
            try:
                self.request.do_handshake()
            except (OSError, ssl.SSLError):
                pass
            super().setup()

        def handle(self) -> None:
            try:
                super().handle()
            except (OSError, ssl.SSLError):
                pass

        def log_message(self, *_args) -> None:
            pass

        def _send(self, status: int, body: bytes = b"", content_type: str = "text/plain") -> None:
            self.send_response(status)
            if status != 204:
                self.send_header("Content-Type", content_type)
                self.send_header("Content-Length", str(len(body)))
            self.send_header("Cache-Control", "no-store")
            self.end_headers()
            if body and self.command != "HEAD":
                self.wfile.write(body)

        def _stamp(self, path: str) -> None:
            _emit(lock, {"event": "request", "path": path, "monotonic": time.monotonic(), "wall": time.time(),
                         "host": self.headers.get("Host", "")})

        def do_GET(self) -> None:  # noqa: N802 (the name http.server calls)
            monotonic, wall = time.monotonic(), time.time()
            address = urllib.parse.urlsplit(self.path)
            path = address.path
            if path == BEACON_PATH:
                self._report(urllib.parse.unquote(address.query).encode()[:MAX_BEACON_BYTES], monotonic, wall)
            elif path.rstrip("/") + "/" == "/mobile/setup/":
                self._stamp(path)
                self._send(200, json.dumps(DISCOVERY).encode(), "application/json")
            elif path.startswith(UPDATES_PREFIX):
                self._send(204)
            elif path == "/ruvo" or path.startswith("/ruvo/"):
                self._stamp(path)
                self._send(200, page, "text/html; charset=utf-8")
            else:
                self._send(404, b"not found\n")

        do_HEAD = do_GET

        def do_POST(self) -> None:  # noqa: N802
            monotonic, wall = time.monotonic(), time.time()
            length = int(self.headers.get("Content-Length") or 0)
            body = self.rfile.read(min(length, MAX_BEACON_BYTES)) if length > 0 else b""
            if urllib.parse.urlsplit(self.path).path != BEACON_PATH:
                self._send(404, b"not found\n")
                return
            self._report(body, monotonic, wall)

        def _report(self, body: bytes, monotonic: float, wall: float) -> None:
            try:
                data = json.loads(body or b"{}")
            except ValueError:
                data = {"unreadable": body[:200].decode(errors="replace")}
            if not isinstance(data, dict):
                data = {"value": data}
            _emit(lock, {"event": str(data.pop("event", "beacon")), "monotonic": monotonic, "wall": wall,
                         "host": self.headers.get("Host", ""), "data": data})
            self._send(204)

    return Handler


def _make_files_handler(root: pathlib.Path):
    class Handler(http.server.SimpleHTTPRequestHandler):
        protocol_version = "HTTP/1.1"
        timeout = 60

        def __init__(self, *args, **kwargs):
            super().__init__(*args, directory=str(root), **kwargs)

        def log_message(self, *_args) -> None:
            pass

        def end_headers(self) -> None:
            self.send_header("Cache-Control", "no-store")
            super().end_headers()

        def guess_type(self, path):
            # The types the application's own scheme gives.
            return mimetypes.guess_type(path)[0] or "application/octet-stream"

    return Handler


def main() -> int:
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--cert-dir", default=os.environ.get("RUVO_TEST_CERT_DIR"),
                        help="directory holding server.pem and server.key (default $RUVO_TEST_CERT_DIR)")
    parser.add_argument("--launcher-dir", help="also serve this directory over plain HTTP")
    parser.add_argument("--soak-ms", type=int, default=0, help="serve the soak page, updating every MS ms")
    parser.add_argument("--max-lifetime", type=float, default=3600.0, help="seconds before it stops by itself")
    options = parser.parse_args()
    if not options.cert_dir:
        parser.error("no certificate directory: run under tests/fake_platform/test_network.sh or give --cert-dir")
    if options.soak_ms < 0 or (options.soak_ms and options.soak_ms < 10):
        parser.error("--soak-ms must be 10 or more")

    mimetypes.add_type("text/javascript", ".js")
    mimetypes.add_type("text/css", ".css")
    lock = threading.Lock()
    template = SOAK_PAGE if options.soak_ms else PLATFORM_PAGE
    page = (template % {"script": _FIRST_SCRIPT, "interval": options.soak_ms}).encode()

    context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
    context.load_cert_chain(os.path.join(options.cert_dir, "server.pem"), os.path.join(options.cert_dir, "server.key"))
    secure = _Server(("127.0.0.1", 0), _make_platform_handler(page, lock), bind_and_activate=True)
    secure.socket = context.wrap_socket(secure.socket, server_side=True, do_handshake_on_connect=False)
    servers = [secure]
    plain = None
    if options.launcher_dir:
        plain = _Server(("127.0.0.1", 0), _make_files_handler(pathlib.Path(options.launcher_dir).resolve()))
        servers.append(plain)
    for server in servers:
        threading.Thread(target=server.serve_forever, kwargs={"poll_interval": 0.2}, daemon=True).start()
    _emit(lock, {"https_port": secure.server_address[1], "http_port": plain.server_address[1] if plain else None})

    # Until standard input closes (the benchmark went away) or the lifetime ends.
    stop = threading.Event()

    def watch_input() -> None:
        try:
            while sys.stdin.buffer.read(4096):
                pass
        except OSError:
            pass
        stop.set()

    threading.Thread(target=watch_input, daemon=True).start()
    stop.wait(options.max_lifetime)
    for server in servers:
        server.shutdown()
        server.server_close()
    return 0


if __name__ == "__main__":
    sys.exit(main())
