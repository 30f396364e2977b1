"""The platform's sign-in survives a restart: cookies live on disk, in a
folder of the user's alone, and go when their server is removed.

Real programs against the fake platform over real TLS; the cookie is a
persistent one (a day), as a platform's sign-in sets it."""

import sqlite3
import stat
import unittest

import harness
from harness import deep_link
from test_platform_window import PlatformTestCase

SESSION_COOKIE = "ruvo_session=connecte"


class WebsiteDataTest(PlatformTestCase):

    def cookies_of(self, request_path, since):
        return [r.get("cookie") for r in self.platform.records()[since:]
                if r["type"] == "request" and r["path"] == request_path]

    def run_once(self, desktop, route):
        """Starts the program on `route`, waits for that page's request, stops
        the program; the Cookie header of that request."""
        since = len(self.platform.records())
        app = harness.App(deep_link(route), env=desktop.env)
        try:
            cookies = harness.wait_until(lambda: self.cookies_of(route, since), 30, message=f"a request of {route}")
            # The engine writes the cookie store from its network process.
            harness.wait_until(lambda: self.stored_hosts(desktop) or route != "/ruvo/cookie/", 10,
                               message="the cookie on disk")
        finally:
            app.stop()
        return cookies[0]

    @staticmethod
    def data_folder(desktop):
        return desktop.data_home / harness.APPLICATION_ID

    def stored_hosts(self, desktop):
        database = self.data_folder(desktop) / "cookies.sqlite"
        if not database.exists():
            return []
        with sqlite3.connect(f"file:{database}?mode=ro", uri=True) as connection:
            return sorted({row[0] for row in connection.execute("SELECT host FROM moz_cookies")})

    def test_sign_in_survives_a_restart_and_goes_with_its_server(self):
        tavi = self.platform.server_url()
        other = self.platform.server_url("autre.test")
        settings = {"servers": [{"url": tavi, "label": "Test"}, {"url": other, "label": "Autre"}],
                    "active": tavi, "auto_open": False}
        desktop = harness.PrivateDesktop(settings)
        self.addCleanup(desktop.cleanup)

        self.assertIsNone(self.run_once(desktop, "/ruvo/cookie/"))
        self.assertEqual(self.run_once(desktop, "/ruvo/links/"), SESSION_COOKIE)
        self.assertEqual(stat.S_IMODE(self.data_folder(desktop).stat().st_mode), 0o700)
        self.assertEqual(self.stored_hosts(desktop), ["tavi.test"])

        driver = harness.WebDriver(env=desktop.env)
        try:
            answer = driver.invoke("remove_server", {"url": tavi})
            self.assertIn("ok", answer, answer)
            harness.wait_until(lambda: self.stored_hosts(desktop) == [], 15, message="the cookie to be removed")
        finally:
            driver.stop()


if __name__ == "__main__":
    unittest.main()
