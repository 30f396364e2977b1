#!/usr/bin/env python3
"""A fake TAVI platform for the tests: HTTPS on 127.0.0.1 with the test
certificates of test_network.sh.

    server.py --port 0 --cert-dir DIR [--scenario NAME] [--record FILE]
              [--max-lifetime SECONDS]
    server.py --list-hosts

Once listening it prints one JSON line, {"port": N}, on stdout. It stops when
its standard input closes, when its parent process goes away, or after
--max-lifetime seconds (600 by default), whichever comes first.

The certificate is chosen by the name the client asks for (SNI):
expired.tavi.test, wrong.tavi.test and untrusted.tavi.test get a broken one
(expired, for another name, not signed by the test authority); every other
name, and no name, gets the good one.

Discovery (GET /mobile/setup/): the scenario is the first label of the host
name, as in https://data-down.tavi.test:PORT/mobile/setup/, so one server
serves them all. The path form /s/<scenario>/mobile/setup/ works on any host
too. Any other host (tavi.test, autre.test, other.tavi.test...) answers with
the --scenario one, "healthy" by default.

Every other path serves the pages of the platform (see README.md), and
/__test__/record and /__test__/records keep what pages and clients did.
"""

import argparse
import base64
import copy
import html
import http.server
import io
import json
import os
import socket
import socketserver
import ssl
import sys
import threading
import time
import urllib.parse
import zipfile

# The answer of a healthy server to GET /mobile/setup/. Every other discovery
# scenario is derived from it.
HEALTHY_DISCOVERY = {"service": "tavi-web", "version": "2026.11", "reachable": True, "backend_reachable": True}

DISCOVERY_PATH = "/mobile/setup/"
SCENARIO_DOMAIN = "tavi.test"
SLOW_HEAD_DELAY = 3.0          # seconds before the headers of "slow-head"
HUGE_BODY_SIZE = 2 * 1024 * 1024 + 256 * 1024
DEFAULT_LIFETIME = 600.0
SLOW_DOWNLOAD_SIZE = 1024 * 1024
SLOW_DOWNLOAD_SENT = 256 * 1024  # bytes sent before the stall
SLOW_DOWNLOAD_STALL = 2.0       # default seconds of stall before the drop (?stall=N)
IDLE_TIMEOUT = 60.0             # an idle keep-alive connection is closed after this

# Host names with their own certificate (files NAME.pem and NAME.key in the
# certificate directory); all others get server.pem.
BROKEN_CERTIFICATES = {
    "expired.tavi.test": "expired",
    "wrong.tavi.test": "wrong",
    "untrusted.tavi.test": "untrusted",
}
# Host names that stand for a scenario of another name.
HOST_ALIASES = {"slow": "slow-head"}
# Names of the test network that are no scenario.
PLAIN_HOSTS = ["tavi.test", "autre.test", "other.tavi.test", *BROKEN_CERTIFICATES, "slow.tavi.test"]


def _changed(path, value):
    """HEALTHY_DISCOVERY with the member at `path` (a tuple of keys) set to `value`."""
    def make():
        body = copy.deepcopy(HEALTHY_DISCOVERY)
        target = body
        for key in path[:-1]:
            if not isinstance(target.get(key), dict):
                target[key] = {}
            target = target[key]
        target[path[-1]] = value
        return body
    return make


# Scenarios answering one JSON document: name -> (status, document maker).
JSON_SCENARIOS = {
    "healthy": (200, lambda: HEALTHY_DISCOVERY),
    "data-down": (200, _changed(("backend_reachable",), False)),
    "status-503": (503, lambda: HEALTHY_DISCOVERY),
    "json-array": (200, lambda: []),
    "object-without-keys": (200, lambda: {}),
    "tovi-web": (200, _changed(("service",), "tovi-web")),
    "service-wrong-case": (200, _changed(("service",), "TAVI-WEB")),
    "service-trailing-space": (200, _changed(("service",), "tavi-web ")),
    "reachable-string": (200, _changed(("reachable",), "true")),
}
# Scenarios with their own behaviour (methods of Handler).
CUSTOM_SCENARIOS = {
    "slow-head": "_slow_head",
    "redirect-301": "_redirect_301",
    "redirect-302": "_redirect_302",
    "html": "_html_discovery",
    "head-never": "_head_never",
    "body-stall": "_body_stall",
    "body-huge": "_body_huge_chunked",
    "body-huge-length": "_body_huge_length",
}
SCENARIOS = [*JSON_SCENARIOS, *CUSTOM_SCENARIOS]


def all_host_names():
    return [*PLAIN_HOSTS, *(f"{name}.{SCENARIO_DOMAIN}" for name in SCENARIOS)]


# ---- Content ----

ALERTS_SCRIPT = """
(function () {
  function show(kind, text) {
    var list = document.getElementById("tavi-alerts");
    if (!list) {
      list = document.createElement("ul");
      list.id = "tavi-alerts";
      (document.body || document.documentElement).appendChild(list);
    }
    var item = document.createElement("li");
    item.className = "tavi-alert tavi-alert--" + kind;
    item.textContent = text;
    list.appendChild(item);
  }
  function alerter(kind) {
    return function (text) {
      text = String(text);
      show(kind, text);
      fetch("/__test__/record", {
        method: "POST",
        headers: {"Content-Type": "application/json"},
        body: JSON.stringify({kind: kind, text: text, page: location.href}),
        keepalive: true
      }).catch(function () {});
    };
  }
  window.TAVIAlerts = {info: alerter("info"), success: alerter("success"), error: alerter("error")};
})();
"""


def page(path, query, host, extra="", alerts=True):
    escape = html.escape
    script = f"<script>{ALERTS_SCRIPT}</script>\n" if alerts else ""
    return f"""<!DOCTYPE html>
<html lang="fr">
<head>
<meta charset="utf-8">
<title>Ruvo</title>
{script}</head>
<body>
<h1>Ruvo</h1>
<p>Chemin : <code id="page-path">{escape(path)}</code></p>
<p>Requête : <code id="page-query">{escape(query)}</code></p>
<p>Hôte : <code id="page-host">{escape(host)}</code></p>
{extra}
<ul id="tavi-alerts"></ul>
</body>
</html>
"""


MENU_PAGE = """<div class="tavi-app__menu-panel"><a href="/ruvo/profil/">Profil</a><a href="/login/logout/">Déconnexion</a></div>"""

LINKS_PAGE = """<ul>
<li><a id="link-allowed" href="/cloud/">Fichiers</a></li>
<li><a id="link-not-allowed" href="/dashboard/">Tableau de bord</a></li>
<li><a id="link-external" href="https://autre.test:{port}/page">Autre site</a></li>
<li><a id="link-mailto" href="mailto:contact@tavi.test">Écrire</a></li>
<li><a id="link-blank" href="/ruvo/code/" target="_blank">Nouvelle fenêtre</a></li>
<li><button id="button-window-open" type="button" onclick="window.open('/ruvo/code/')">Ouvrir</button></li>
<li><a id="link-server-settings" href="/__tavi_desktop_server_settings__">Réglages du serveur</a></li>
</ul>"""

FRAMES_SRCDOC = """<!DOCTYPE html><meta charset="utf-8"><p id="srcdoc-text">Cadre intégré</p><a id="srcdoc-link" href="/ruvo/">Ruvo</a>"""

FRAMES_PAGE = """<iframe id="frame-same-origin" src="/cloud/frame"></iframe>
<iframe id="frame-cross-origin" src="https://autre.test:{port}/embed"></iframe>
<iframe id="frame-srcdoc" srcdoc="{srcdoc}"></iframe>"""

DOWNLOADS_PAGE = """<ul>
<li><a id="download-pdf" href="/cloud/files/42/rapport.pdf">rapport.pdf</a></li>
<li><a id="download-space" href="/cloud/files/compte%20rendu.pdf">compte rendu.pdf</a></li>
<li><a id="download-zip" href="/cloud/files/archive.zip">archive.zip</a></li>
<li><a id="download-nameless" href="/cloud/files/">sans nom</a></li>
<li><a id="download-slow" href="/cloud/files/slow.bin">slow.bin</a></li>
</ul>"""


def make_pdf(title, size=4096):
    """A small valid one-page PDF showing `title`, padded to about `size` bytes."""
    text = f"BT /F1 24 Tf 72 720 Td ({title}) Tj ET\n".encode()
    padding = b"% " + b"-" * 76 + b"\n"
    stream = text + padding * max(0, (size - 700) // len(padding))
    objects = [
        b"<< /Type /Catalog /Pages 2 0 R >>",
        b"<< /Type /Pages /Kids [3 0 R] /Count 1 >>",
        b"<< /Type /Page /Parent 2 0 R /MediaBox [0 0 612 792] /Contents 4 0 R"
        b" /Resources << /Font << /F1 5 0 R >> >> >>",
        b"<< /Length " + str(len(stream)).encode() + b" >>\nstream\n" + stream + b"endstream",
        b"<< /Type /Font /Subtype /Type1 /BaseFont /Helvetica >>",
    ]
    out = bytearray(b"%PDF-1.4\n")
    offsets = []
    for number, body in enumerate(objects, 1):
        offsets.append(len(out))
        out += f"{number} 0 obj\n".encode() + body + b"\nendobj\n"
    xref = len(out)
    out += f"xref\n0 {len(objects) + 1}\n0000000000 65535 f \n".encode()
    for offset in offsets:
        out += f"{offset:010d} 00000 n \n".encode()
    out += f"trailer\n<< /Size {len(objects) + 1} /Root 1 0 R >>\nstartxref\n{xref}\n%%EOF\n".encode()
    return bytes(out)


def make_zip():
    buffer = io.BytesIO()
    with zipfile.ZipFile(buffer, "w", zipfile.ZIP_DEFLATED) as archive:
        entry = zipfile.ZipInfo("lisez-moi.txt", date_time=(2026, 1, 1, 0, 0, 0))
        archive.writestr(entry, "Archive de test Ruvo.\n" * 50)
    return buffer.getvalue()


def _disposition(name):
    quoted = urllib.parse.quote(name, safe="")
    return f"attachment; filename=\"{name}\"; filename*=UTF-8''{quoted}"


# Downloads: decoded path -> (content type, body, default Content-Disposition or None).
DOWNLOADS = {
    "/cloud/files/42/rapport.pdf": ("application/pdf", make_pdf("Rapport"), _disposition("rapport.pdf")),
    "/cloud/files/compte rendu.pdf": ("application/pdf", make_pdf("Compte rendu"),
                                      _disposition("compte rendu.pdf")),
    "/cloud/files/archive.zip": ("application/zip", make_zip(), _disposition("archive.zip")),
    "/cloud/files/": ("application/octet-stream", bytes(range(256)) * 16, None),
}


# ---- Downloads of tests/integration/test_downloads.py ----

# A file whose name from its address is hidden.
DOWNLOADS["/cloud/files/.bash_login"] = ("application/octet-stream", b"echo 'telecharge par Ruvo'\n", None)

# /cloud/files/x.bin sends half its body, then holds the rest until a GET of
# /cloud/files/x.bin?release (answered 204) releases every answer held so far:
# downloads of it overlap for as long as the test needs. Held for
# HELD_DOWNLOAD_WAIT seconds without a release, it drops the connection.
HELD_DOWNLOAD_PATH = "/cloud/files/x.bin"
HELD_DOWNLOAD_BODY = bytes(range(256)) * 256
HELD_DOWNLOAD_WAIT = 30.0


class Releases:
    """Counts the releases, for held answers to wait for the next one."""

    def __init__(self):
        self._condition = threading.Condition()
        self._count = 0

    def count(self):
        with self._condition:
            return self._count

    def release(self):
        with self._condition:
            self._count += 1
            self._condition.notify_all()

    def wait_after(self, seen, timeout):
        with self._condition:
            return self._condition.wait_for(lambda: self._count > seen, timeout)


HELD_DOWNLOAD_RELEASES = Releases()


def send_held_download(handler):
    if handler.query == "release":
        HELD_DOWNLOAD_RELEASES.release()
        return handler._send(204, None, b"")
    seen = HELD_DOWNLOAD_RELEASES.count()
    body = HELD_DOWNLOAD_BODY
    handler.send_response(200)
    handler.send_header("Content-Type", "application/octet-stream")
    handler.send_header("Cache-Control", "no-store")
    handler.send_header("Content-Length", str(len(body)))
    handler.end_headers()
    handler.wfile.write(body[: len(body) // 2])
    handler.wfile.flush()
    if not HELD_DOWNLOAD_RELEASES.wait_after(seen, HELD_DOWNLOAD_WAIT):
        return handler._drop_connection()
    handler.wfile.write(body[len(body) // 2:])


# ---- Confinement and sign-in pages of the GUI tests ----

SESSION_COOKIE = "ruvo_session=connecte"

# A link inside a frame of another origin: a click on it sends the top level
# to ?to=, then the frame itself 50 ms later, to the same address.
FRAME_ESCAPE_PAGE = """<button id="escape" type="button" style="position: fixed; inset: 0; width: 100%; height: 100%">Sortir</button>
<script>
document.getElementById("escape").addEventListener("click", function () {{
  var target = new URLSearchParams(location.search).get("to");
  top.location.href = target;
  setTimeout(function () {{ location.href = target; }}, 50);
}});
</script>"""


# /race/?token=T: the first request of each token is answered RACE_DELAY seconds
# late, so that a later request of the same address is answered first.
RACE_DELAY = 1.5
RACE_TOKENS = set()
RACE_LOCK = threading.Lock()


def confinement_page(handler, path):
    """Answers the pages of the confinement and sign-in tests; False for any other path."""
    query = urllib.parse.parse_qs(handler.query)
    if path == "/race/":
        token = query.get("token", [""])[0]
        with RACE_LOCK:
            first = token not in RACE_TOKENS
            RACE_TOKENS.add(token)
        if first:
            time.sleep(RACE_DELAY)
        handler._send(200, "text/html; charset=utf-8", page(path, handler.query, handler.host).encode("utf-8"))
        return True
    if path == "/ruvo/cookie/":
        body = page(path, handler.query, handler.host).encode("utf-8")
        handler._send(200, "text/html; charset=utf-8", body,
                      [("Set-Cookie", f"{SESSION_COOKIE}; Max-Age=86400; Path=/; Secure; HttpOnly")])
        return True
    if path == "/ruvo/redirect/":
        handler.send_response(302)
        handler.send_header("Location", query.get("to", ["/ruvo/"])[0])
        handler.send_header("Content-Length", "0")
        handler.end_headers()
        return True
    if path == "/ruvo/updates/":
        body = page(path, handler.query, handler.host, UPDATE_PAGE).encode("utf-8")
        handler._send(200, "text/html; charset=utf-8", body)
        return True
    if path == "/ruvo/frame-escape/":
        body = page(path, handler.query, handler.host, FRAME_ESCAPE_PAGE.format()).encode("utf-8")
        handler._send(200, "text/html; charset=utf-8", body)
        return True
    return False


# ---- Update service of the GUI tests ----

# What the update service answers, set by the tests with POST /__test__/update-service:
#   {"status": 200, "body": "<text>", "packages": {"name.tar": "<base64>"}}
# Packages are served at /packages/<name>; /packages/endless sends zeros until the client stops.
UPDATE_SERVICE = {"status": 204, "body": "", "packages": {}}
UPDATE_PREFIX = "/api/v1/apps/updates/team/"

# Reports what the update banner shows and, with ?accept=1, clicks its button as a user would.
UPDATE_PAGE = """<script>
(function () {
  var reported = new WeakSet();
  var sent = Promise.resolve();
  // One after the other, so that the records keep the banners' order.
  function report(text) {
    sent = sent.then(function () {
      return fetch("/__test__/record", {method: "POST", headers: {"Content-Type": "application/json"},
        body: JSON.stringify({kind: "banner", text: text, page: location.href})});
    }).catch(function () {});
  }
  // Every banner added is reported, also one replaced before this callback runs.
  new MutationObserver(function (records) {
    records.forEach(function (record) {
      Array.prototype.forEach.call(record.addedNodes, function (banner) {
        if (banner.id !== "tavi-update-banner" || reported.has(banner)) return;
        reported.add(banner);
        var buttons = Array.prototype.map.call(banner.querySelectorAll("button"), function (b) { return b.textContent; });
        report(banner.querySelector("strong").textContent + "\\n" + banner.querySelector("div").textContent
               + "\\n[" + buttons.join("|") + "]");
        var accept = banner.querySelectorAll("button")[1];
        if (accept && new URLSearchParams(location.search).get("accept") === "1") accept.click();
      });
    });
  }).observe(document.documentElement, {childList: true, subtree: true});
})();
</script>"""


def update_service(handler, method, body):
    """The update service's routes; False for any other path."""
    path = handler.raw_path
    if path == "/__test__/update-service" and method == "POST":
        UPDATE_SERVICE.update(json.loads(body))
        handler._send(204, None, b"")
        return True
    if path.startswith(UPDATE_PREFIX) and method == "GET":
        status = UPDATE_SERVICE["status"]
        handler._send(status, "application/json", UPDATE_SERVICE["body"].encode("utf-8") if status != 204 else b"")
        return True
    if path == "/packages/endless":
        handler.send_response(200)
        handler.send_header("Content-Type", "application/octet-stream")
        handler.end_headers()
        chunk = b"\0" * 65536
        try:
            while True:
                handler.wfile.write(chunk)
        except OSError:
            pass
        return True
    if path.startswith("/packages/"):
        package = UPDATE_SERVICE["packages"].get(path[len("/packages/"):])
        if package is None:
            handler._send(404, "text/plain; charset=utf-8", b"no such package\n")
        else:
            handler._send(200, "application/octet-stream", base64.b64decode(package))
        return True
    return False


# ---- Server ----

class Recorder:
    """Keeps every record in memory, and as JSON lines in a file when given one."""

    def __init__(self, path):
        self._lock = threading.Lock()
        self._records = []
        self._file = open(path, "a", encoding="utf-8") if path else None

    def add(self, record):
        with self._lock:
            self._records.append(record)
            if self._file:
                self._file.write(json.dumps(record, ensure_ascii=False) + "\n")
                self._file.flush()

    def all(self):
        with self._lock:
            return list(self._records)


class Server(socketserver.ThreadingMixIn, http.server.HTTPServer):
    daemon_threads = True
    allow_reuse_address = False
    request_queue_size = 64

    def __init__(self, port, cert_dir, default_scenario, recorder):
        self.default_scenario = default_scenario
        self.recorder = recorder
        self.local = threading.local()
        self.contexts = {name: self._context(cert_dir, name) for name in set(BROKEN_CERTIFICATES.values())}
        self.context = self._context(cert_dir, "server")
        self.context.sni_callback = self._choose_certificate
        super().__init__(("127.0.0.1", port), Handler)

    @staticmethod
    def _context(cert_dir, name):
        context = ssl.SSLContext(ssl.PROTOCOL_TLS_SERVER)
        context.minimum_version = ssl.TLSVersion.TLSv1_2
        context.set_alpn_protocols(["http/1.1"])
        context.load_cert_chain(os.path.join(cert_dir, f"{name}.pem"), os.path.join(cert_dir, f"{name}.key"))
        return context

    def _choose_certificate(self, ssl_object, server_name, _context):
        self.local.sni = server_name
        broken = BROKEN_CERTIFICATES.get((server_name or "").lower())
        if broken:
            ssl_object.context = self.contexts[broken]

    def get_request(self):
        connection, address = self.socket.accept()
        return self.context.wrap_socket(connection, server_side=True, do_handshake_on_connect=False), address

    def finish_request(self, request, client_address):
        # The handshake runs here, in the connection's own thread.
        self.local.sni = None
        request.settimeout(30)
        try:
            request.do_handshake()
        except (ssl.SSLError, OSError) as error:
            self.recorder.add({"type": "tls-error", "sni": self.local.sni, "error": str(error)})
            return
        super().finish_request(request, client_address)

    def handle_error(self, request, client_address):
        error = sys.exc_info()[1]
        if not isinstance(error, (OSError, ssl.SSLError)):
            super().handle_error(request, client_address)


class Handler(http.server.BaseHTTPRequestHandler):
    protocol_version = "HTTP/1.1"
    server_version = "FakeTavi/1"
    timeout = IDLE_TIMEOUT

    def log_message(self, *args):
        pass

    # -- Requests --

    def do_GET(self):
        self._dispatch("GET")

    def do_POST(self):
        self._dispatch("POST")

    def _dispatch(self, method):
        url = urllib.parse.urlsplit(self.path)
        self.raw_path, self.query = url.path, url.query
        self.decoded_path = urllib.parse.unquote(url.path)
        self.host = (self.headers.get("Host") or self.server.local.sni or "").rsplit(":", 1)[0].lower()
        self.port = self.server.server_address[1]
        body = b""
        if method == "POST":
            length = min(int(self.headers.get("Content-Length") or 0), 1024 * 1024)
            body = self.rfile.read(length)

        if self.raw_path == "/__test__/records" and method == "GET":
            return self._send_json(200, self.server.recorder.all())
        if self.raw_path == "/__test__/record" and method == "POST":
            return self._record_report(body)
        self.server.recorder.add({"type": "request", "method": method, "host": self.host,
                                  "path": self.raw_path, "query": self.query, "sni": self.server.local.sni,
                                  "user_agent": self.headers.get("User-Agent"), "accept": self.headers.get("Accept"),
                                  "cookie": self.headers.get("Cookie")})
        if update_service(self, method, body):
            return

        scenario, rest = self._scenario()
        if scenario is None:
            return self._send(404, "text/plain; charset=utf-8", b"unknown scenario\n")
        if rest == DISCOVERY_PATH:
            return self._discovery(scenario)
        if rest == "/elsewhere":
            return self._send_json(200, HEALTHY_DISCOVERY)
        self._platform(rest)

    def _scenario(self):
        """(scenario name or None when unknown, path without its /s/<scenario> prefix)."""
        path = self.raw_path
        if path.startswith("/s/"):
            name, _, rest = path[3:].partition("/")
            name = HOST_ALIASES.get(name, name)
            return (name if name in SCENARIOS else None), "/" + rest
        label, _, domain = self.host.partition(".")
        label = HOST_ALIASES.get(label, label)
        if domain == SCENARIO_DOMAIN and label in SCENARIOS:
            return label, path
        return self.server.default_scenario, path

    def _record_report(self, body):
        try:
            report = json.loads(body.decode("utf-8"))
        except ValueError:
            return self._send(400, "text/plain; charset=utf-8", b"not JSON\n")
        if not isinstance(report, dict):
            return self._send(400, "text/plain; charset=utf-8", b"not an object\n")
        self.server.recorder.add({"type": "report", "host": self.host, **report})
        self._send(204, None, b"")

    # -- Answers --

    def _send(self, status, content_type, body, headers=()):
        self.send_response(status)
        if content_type:
            self.send_header("Content-Type", content_type)
        for name, value in headers:
            self.send_header(name, value)
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body)

    def _send_json(self, status, document):
        self._send(status, "application/json", json.dumps(document, ensure_ascii=False).encode("utf-8"))

    def _wait_for_client_close(self):
        """Holds the connection open until the client closes it (or the server stops)."""
        self.close_connection = True
        self.connection.settimeout(None)
        try:
            while self.connection.recv(4096):
                pass
        except (OSError, ssl.SSLError):
            pass

    def _drop_connection(self):
        """Closes the connection abruptly, with no TLS close notification."""
        self.close_connection = True
        try:
            self.wfile.flush()
            self.connection.shutdown(socket.SHUT_RDWR)
        except (OSError, ssl.SSLError):
            pass

    # -- Discovery --

    def _discovery(self, scenario):
        if scenario in JSON_SCENARIOS:
            status, document = JSON_SCENARIOS[scenario]
            return self._send_json(status, document())
        getattr(self, CUSTOM_SCENARIOS[scenario])()

    def _slow_head(self):
        time.sleep(SLOW_HEAD_DELAY)
        self._send_json(200, HEALTHY_DISCOVERY)

    def _redirect(self, status):
        target = f"https://tavi.test:{self.port}/elsewhere"
        self._send(status, "text/html; charset=utf-8", f'<a href="{target}">ailleurs</a>\n'.encode(),
                   [("Location", target)])

    def _redirect_301(self):
        self._redirect(301)

    def _redirect_302(self):
        self._redirect(302)

    def _html_discovery(self):
        self._send(200, "text/html; charset=utf-8", page(self.raw_path, self.query, self.host).encode("utf-8"))

    def _head_never(self):
        self._wait_for_client_close()

    def _body_stall(self):
        body = json.dumps(HEALTHY_DISCOVERY).encode("utf-8")
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(len(body)))
        self.end_headers()
        self.wfile.write(body[: len(body) // 2])
        self.wfile.flush()
        self._wait_for_client_close()

    def _huge_parts(self):
        """The huge discovery document in parts: a valid healthy answer padded to HUGE_BODY_SIZE."""
        document = copy.deepcopy(HEALTHY_DISCOVERY)
        document["padding"] = ""
        head = json.dumps(document).encode("utf-8")
        cut = head.rindex(b'""') + 1          # inside the empty padding string
        filler = HUGE_BODY_SIZE - len(head)
        yield head[:cut]
        chunk = b"x" * 65536
        while filler > 0:
            yield chunk[:filler]
            filler -= len(chunk)
        yield head[cut:]

    def _body_huge_length(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Content-Length", str(sum(len(part) for part in self._huge_parts())))
        self.end_headers()
        for part in self._huge_parts():
            self.wfile.write(part)

    def _body_huge_chunked(self):
        self.send_response(200)
        self.send_header("Content-Type", "application/json")
        self.send_header("Transfer-Encoding", "chunked")
        self.end_headers()
        for part in self._huge_parts():
            self.wfile.write(f"{len(part):x}\r\n".encode() + part + b"\r\n")
        self.wfile.write(b"0\r\n\r\n")

    # -- Platform pages --

    def _platform(self, path):
        if path == "/favicon.ico":
            return self._send(404, "text/plain; charset=utf-8", b"no icon\n")
        if confinement_page(self, path):
            return
        decoded = urllib.parse.unquote(path)
        if decoded == "/cloud/files/slow.bin":
            return self._slow_download()
        if decoded == HELD_DOWNLOAD_PATH:
            return send_held_download(self)
        if decoded in DOWNLOADS:
            return self._download(*DOWNLOADS[decoded])
        if decoded.startswith("/cloud/files/"):
            return self._send(404, "text/plain; charset=utf-8", b"no such file\n")
        extra = {
            "/ruvo/menu/": MENU_PAGE,
            "/ruvo/links/": LINKS_PAGE.format(port=self.port),
            "/ruvo/frames/": FRAMES_PAGE.format(port=self.port, srcdoc=html.escape(FRAMES_SRCDOC)),
            "/ruvo/downloads/": DOWNLOADS_PAGE,
        }.get(path, "")
        alerts = urllib.parse.parse_qs(self.query).get("tavi_alerts") != ["0"]
        self._send(200, "text/html; charset=utf-8",
                   page(path, self.query, self.host, extra, alerts).encode("utf-8"))

    def _download(self, content_type, body, disposition):
        choice = urllib.parse.parse_qs(self.query).get("disposition", [None])[0]
        if choice == "none":
            disposition = None
        elif choice == "inline":
            disposition = "inline"
        headers = [("Content-Disposition", disposition)] if disposition else []
        self._send(200, content_type, body, headers)

    def _slow_download(self):
        try:
            stall = min(float(urllib.parse.parse_qs(self.query).get("stall", [SLOW_DOWNLOAD_STALL])[0]), 60.0)
        except ValueError:
            stall = SLOW_DOWNLOAD_STALL
        self.send_response(200)
        self.send_header("Content-Type", "application/octet-stream")
        self.send_header("Content-Disposition", _disposition("slow.bin"))
        self.send_header("Content-Length", str(SLOW_DOWNLOAD_SIZE))
        self.end_headers()
        self.wfile.write(b"\0" * SLOW_DOWNLOAD_SENT)
        self.wfile.flush()
        time.sleep(max(stall, 0.0))
        self._drop_connection()


# ---- Lifetime ----

def run_until_released(lifetime):
    """Returns when stdin closes, the parent process goes away, or `lifetime` passes."""
    released = threading.Event()

    def watch_stdin():
        try:
            while os.read(0, 4096):
                pass
        except OSError:
            pass
        released.set()

    threading.Thread(target=watch_stdin, daemon=True).start()
    parent = os.getppid()
    deadline = time.monotonic() + lifetime
    while not released.wait(0.2):
        if os.getppid() != parent or time.monotonic() >= deadline:
            return


def main():
    parser = argparse.ArgumentParser(description="A fake TAVI platform over HTTPS on 127.0.0.1.")
    parser.add_argument("--port", type=int, default=0)
    parser.add_argument("--cert-dir", default=os.environ.get("RUVO_TEST_CERT_DIR"))
    parser.add_argument("--scenario", default="healthy", choices=SCENARIOS,
                        help="discovery answer of the host names that name no scenario")
    parser.add_argument("--record", help="append a JSON line per request and report to this file")
    parser.add_argument("--max-lifetime", type=float, default=DEFAULT_LIFETIME)
    parser.add_argument("--list-hosts", action="store_true", help="print every host name used, and exit")
    args = parser.parse_args()

    if args.list_hosts:
        print("\n".join(all_host_names()))
        return 0
    if not args.cert_dir:
        parser.error("--cert-dir is required (or RUVO_TEST_CERT_DIR)")

    server = Server(args.port, args.cert_dir, args.scenario, Recorder(args.record))
    threading.Thread(target=server.serve_forever, daemon=True).start()
    print(json.dumps({"port": server.server_address[1]}), flush=True)
    run_until_released(args.max_lifetime)
    sys.stdout.flush()
    os._exit(0)


if __name__ == "__main__":
    sys.exit(main())
