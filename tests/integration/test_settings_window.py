"""The settings window's page, driven through WebDriver: its bridge, its
navigation rule and its content security policy."""

import unittest

import harness

LAUNCHER_URL = "ruvo://app/index.html"
BRIDGE_HEADER = "src/core/commands/bridge_request.h"

# Ways for the page to leave for another address (given as arguments[0]).
NAVIGATIONS = {
    "location.href": "location.href = arguments[0];",
    "link click": "const a = document.createElement('a'); a.href = arguments[0]; document.body.append(a); a.click();",
    "link click to a new window": "const a = document.createElement('a'); a.href = arguments[0];"
                                  " a.target = '_blank'; document.body.append(a); a.click();",
    "window.open": "window.open(arguments[0]);",
}


class SettingsWindowTest(unittest.TestCase):
    """One program for the class; each test (and each navigation case) starts
    from the launcher page with a fresh marker on it."""

    @classmethod
    def setUpClass(cls):
        cls.server = harness.RecordingServer()
        cls.addClassCleanup(cls.server.stop)
        cls.driver = harness.WebDriver()
        cls.addClassCleanup(cls.driver.stop)
        windows = harness.wait_until(harness.list_windows, message="the settings window")
        if len(windows) != 1:
            raise AssertionError(f"expected only the settings window: {windows}")
        cls.window = windows[0]

    def setUp(self):
        self.start_from_launcher()

    def start_from_launcher(self, step=""):
        """Back on the launcher page (should an earlier step have left it), marked afresh."""
        if self.driver.url() != LAUNCHER_URL:
            self.driver.navigate(LAUNCHER_URL)
        self.marker = f"{self.id()} {step}"
        self.driver.execute("window.__testMarker = arguments[0];", self.marker)
        self.server.requests.clear()

    def settle(self):
        """Lets what the page started reach the program: two turns of the
        page's event loop, then a round trip over the bridge."""
        self.driver.execute_async(
            "const done = arguments[0];"
            "setTimeout(() => setTimeout(() => window.ruvo.invoke('window.title').then(done, done), 0), 0);")

    def assert_page_stays(self):
        """The launcher page stays, the same document, alone on the display, and
        nothing reached the local server."""
        def unchanged():
            return (self.driver.url() == LAUNCHER_URL
                    and self.driver.execute("return window.__testMarker;") == self.marker
                    and [window.id for window in harness.list_windows()] == [self.window.id]
                    and not self.server.requests)
        self.settle()
        self.assertTrue(harness.holds_throughout(unchanged, 1.0),
                        f"url {self.driver.url()}, windows {harness.list_windows()}, requests {self.server.requests}")
        self.assertEqual(len(self.driver.window_handles()), 1)

    def assert_running(self):
        self.assertTrue(harness.process_alive(self.window.pid))
        self.assertEqual(self.driver.invoke("window.title"), {"ok": "Ruvo"})

    def test_page_is_the_local_launcher(self):
        self.assertEqual(self.driver.url(), LAUNCHER_URL)
        self.assertEqual(self.window.title, "Ruvo")

    def test_granted_queries_answer(self):
        cases = [
            ("window.title", "Ruvo"),
            ("window.inner_size", {"width": 980, "height": 680}),
            ("window.is_visible", True),
            ("window.is_maximized", False),
            ("window.scale_factor", 1),
            ("application.name", "Ruvo"),
            ("application.version", "0.3.0"),
            ("application.identifier", "org.tavi.ruvo.desktop"),
        ]
        for command, expected in cases:
            with self.subTest(command):
                self.assertEqual(self.driver.invoke(command), {"ok": expected})

    def test_other_commands_are_refused_in_french(self):
        cases = [
            ("window.close", "MESSAGE_NOT_GRANTED"),
            ("notification.notify", "MESSAGE_NOT_GRANTED"),
            ("window.get_all_windows", "MESSAGE_NOT_SUPPORTED"),
            ("bogus", "MESSAGE_UNKNOWN_COMMAND"),
            ("", "MESSAGE_UNKNOWN_COMMAND"),
        ]
        for command, constant in cases:
            with self.subTest(command):
                message = harness.source_string_constant(BRIDGE_HEADER, constant)
                self.assertEqual(self.driver.invoke(command), {"error": message})

    def test_unreadable_request_is_refused(self):
        answer = self.driver.execute_async(
            "const done = arguments[0];"
            "window.webkit.messageHandlers.ruvo.postMessage('not a request').then("
            " (ok) => done({ok}), (e) => done({error: e instanceof Error ? e.message : String(e)}));")
        self.assertEqual(answer, {"error": harness.source_string_constant(BRIDGE_HEADER, "MESSAGE_BAD_REQUEST")})

    def test_remote_navigation_is_refused(self):
        for target in (self.server.origin + "/page", "https://example.test/"):
            for name, script in NAVIGATIONS.items():
                with self.subTest(name, target=target):
                    self.start_from_launcher(f"{name} {target}")
                    self.driver.execute(script, target)
                    self.assert_page_stays()

    def test_update_install_route_is_intercepted(self):
        targets = [
            "https://example.test/__tavi_update__/install",
            "ruvo://app/__tavi_update__/install",
            self.server.origin + "/__tavi_update__/install",
        ]
        for target in targets:
            with self.subTest(target):
                self.start_from_launcher(target)
                self.driver.execute(NAVIGATIONS["location.href"], target)
                self.assert_page_stays()
                self.assert_running()

    def test_content_security_policy_blocks_remote_loads(self):
        self.assertTrue(self.driver.execute(
            "return typeof window.ruvoPage.refreshDesktopState === 'function' && document.body.dataset.view === 'first';"))
        violations = self.driver.execute_async(
            "const [origin, done] = arguments; const seen = [];"
            "document.addEventListener('securitypolicyviolation', (e) => {"
            "  seen.push({directive: e.effectiveDirective, blocked: e.blockedURI});"
            "  if (seen.length === 2) done(seen); });"
            "const script = document.createElement('script'); script.src = origin + '/script.js';"
            "document.head.append(script);"
            "fetch(origin + '/data').catch(() => {});"
            "setTimeout(() => done(seen), 10000);",
            self.server.origin)
        # The directive's first word: engines name it "script-src" or "script-src-elem".
        blocked = sorted((v["directive"].split("-")[0], v["blocked"]) for v in violations)
        self.assertEqual(blocked, [("connect", self.server.origin + "/data"), ("script", self.server.origin + "/script.js")])
        self.assertEqual(self.server.requests, [])


if __name__ == "__main__":
    unittest.main()
