"""The fake TAVI platform for Python tests that run under test_network.sh.

    import sys; sys.path.insert(0, "<source>/tests/fake_platform")
    from fake_platform import FakePlatform, require_test_network

    class DiscoveryTest(unittest.TestCase):
        @classmethod
        def setUpClass(cls):
            require_test_network()

        def test_something(self):
            with FakePlatform() as platform:
                server = platform.server_url("data-down.tavi.test")  # https://data-down.tavi.test:PORT/
                ...
                self.assertEqual(platform.reports(), [...])
"""

import json
import os
import socket
import ssl
import subprocess
import sys
import unittest
import urllib.error
import urllib.request

SCENARIO_DOMAIN = "tavi.test"
SYSTEM_BUNDLE = "/etc/ssl/certs/ca-certificates.crt"


def require_test_network():
    """Skips the calling test when it does not run under test_network.sh at all,
    and fails when it does but the network view is not what it should be."""
    ca = os.environ.get("RUVO_TEST_CA")
    if not ca or not os.environ.get("RUVO_FAKE_PLATFORM") or not os.environ.get("RUVO_TEST_CERT_DIR"):
        raise unittest.SkipTest("needs tests/fake_platform/test_network.sh (RUVO_TEST_CA is not set)")
    try:
        addresses = {info[4][0] for info in socket.getaddrinfo("tavi.test", 443, proto=socket.IPPROTO_TCP)}
    except OSError as error:
        raise AssertionError(f"tavi.test does not resolve ({error}): not inside test_network.sh's namespace?")
    if addresses != {"127.0.0.1"}:
        raise AssertionError(f"tavi.test resolves to {sorted(addresses)}, not 127.0.0.1")
    with open(ca, encoding="ascii") as authority, open(SYSTEM_BUNDLE, encoding="utf-8", errors="replace") as bundle:
        if authority.read().strip() not in bundle.read():
            raise AssertionError(f"{SYSTEM_BUNDLE} does not hold the test authority {ca}")


class FakePlatform:
    """One server.py of our own, for the length of a `with` block (or start()/stop()).

    scenario: the discovery answer of the host names that name no scenario
    (tavi.test, autre.test, other.tavi.test...); record: a file for the JSON
    lines of every request and report; max_lifetime: seconds after which the
    server stops by itself.
    """

    def __init__(self, scenario=None, record=None, max_lifetime=600):
        self.arguments = [sys.executable, os.environ["RUVO_FAKE_PLATFORM"], "--port", "0",
                          "--cert-dir", os.environ["RUVO_TEST_CERT_DIR"], "--max-lifetime", str(max_lifetime)]
        if scenario:
            self.arguments += ["--scenario", scenario]
        if record:
            self.arguments += ["--record", str(record)]
        self.process = None
        self.port = None

    def start(self):
        # The server stops when this pipe closes, which happens when we die too.
        self.process = subprocess.Popen(self.arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line:
            self.process.wait()
            raise RuntimeError(f"the fake platform did not start (exit status {self.process.returncode})")
        self.port = json.loads(line)["port"]
        return self

    def stop(self):
        if self.process is None:
            return
        self.process.stdin.close()
        try:
            self.process.wait(timeout=30)
        except subprocess.TimeoutExpired:
            self.process.kill()
            self.process.wait()
        self.process.stdout.close()
        self.process = None

    def __enter__(self):
        return self.start()

    def __exit__(self, *_):
        self.stop()

    # -- Addresses --

    def url(self, host="tavi.test", path="/"):
        """https://HOST:PORT/PATH on this server."""
        return f"https://{host}:{self.port}{path}"

    def server_url(self, host="tavi.test"):
        """The address of a server as a user would enter it: https://HOST:PORT/."""
        return self.url(host, "/")

    def scenario_host(self, scenario):
        """The host name whose discovery answer is `scenario`, as "data-down.tavi.test"."""
        return f"{scenario}.{SCENARIO_DOMAIN}"

    def scenario_url(self, scenario):
        """The server address whose discovery answer is `scenario`."""
        return self.server_url(self.scenario_host(scenario))

    # -- What happened --

    def fetch(self, path, host="tavi.test"):
        """(status, headers, body) of GET `path`, trusting the system store; no redirects followed."""
        class NoRedirect(urllib.request.HTTPRedirectHandler):
            def redirect_request(self, *args):
                return None
        opener = urllib.request.build_opener(
            NoRedirect, urllib.request.HTTPSHandler(context=ssl.create_default_context()))
        try:
            with opener.open(self.url(host, path), timeout=60) as answer:
                return answer.status, answer.headers, answer.read()
        except urllib.error.HTTPError as answer:
            with answer:
                return answer.code, answer.headers, answer.read()

    def records(self):
        """Every record so far, oldest first: {"type": "request", "method", "host", "path", "query",
        "sni"}, {"type": "report", "kind", "text", "page", "host"} (TAVIAlerts calls), and
        {"type": "tls-error", "sni", "error"} (handshakes the client broke off)."""
        _, _, body = self.fetch("/__test__/records")
        return json.loads(body)

    def reports(self):
        """The TAVIAlerts calls of the pages, as {"kind", "text", "page"}."""
        return [{key: record.get(key) for key in ("kind", "text", "page")}
                for record in self.records() if record["type"] == "report"]

    def requests(self, path=None, host=None):
        """The requests received, optionally only those for `path` and/or `host`."""
        return [record for record in self.records() if record["type"] == "request"
                and (path is None or record["path"] == path) and (host is None or record["host"] == host)]
