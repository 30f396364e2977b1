"""A platform window that cannot show its page: a first page the window may
not show, and pages that do not load (a French page says why).

Programs of their own against the fake platform over real TLS."""

import unittest
import urllib.parse

import harness
from harness import deep_link, platform_settings
from test_platform_window import SETTINGS_SIZE, PlatformTestCase


class RefusedFirstPageTest(PlatformTestCase):
    """The platform window's first page is refused (its start page sends it to
    another origin, or the link names no module page): nothing blank stays
    behind, the settings window comes forward, and later openings work."""

    def requests(self, path):
        return [(r["path"], r["query"]) for r in self.requests_since(path)]

    def start(self, first_link):
        self.mark_records()
        desktop = harness.PrivateDesktop(platform_settings(self.server))
        self.addCleanup(desktop.cleanup)
        app = harness.App(first_link, env=desktop.env)
        self.addCleanup(app.stop)
        return desktop, app

    def assert_settings_window_alone(self, app):
        windows = app.wait_for_windows(1)
        harness.wait_until(lambda: harness.is_shown(windows[0].id), message="the settings window shown")
        self.assertTrue(harness.holds_throughout(
            lambda: [(w.width, w.height) for w in harness.windows_of(app.pid)] == [SETTINGS_SIZE], 1.5),
            harness.windows_of(app.pid))

    def assert_later_opening_works(self, desktop, app):
        launch = harness.run_program(deep_link("/ruvo/links/"), env=desktop.env)
        self.assertEqual(launch.returncode, 0, launch.stderr)
        harness.wait_until(lambda: self.requests("/ruvo/links/"), message="the later deep link's page")
        self.assertEqual(self.requests("/ruvo/links/"), [("/ruvo/links/", "tavi_app=team")])
        harness.wait_until(lambda: [(w.width, w.height) for w in harness.windows_of(app.pid)] not in ([SETTINGS_SIZE], []),
                           message="the platform window")

    def test_start_page_sent_to_another_origin(self):
        other = self.platform.url("autre.test", "/connexion")
        desktop, app = self.start(deep_link("/ruvo/redirect/?" + urllib.parse.urlencode({"to": other})))
        harness.wait_until(lambda: desktop.opened(), 30, message="the other origin handed to the desktop")
        self.assertEqual(desktop.opened(), [other])
        self.assert_settings_window_alone(app)
        self.assert_later_opening_works(desktop, app)

    def test_link_whose_path_leaves_the_module(self):
        desktop, app = self.start(deep_link("/ruvo/../dashboard/"))
        self.assert_settings_window_alone(app)
        self.assertEqual(self.requests("/dashboard/"), [])
        self.assert_later_opening_works(desktop, app)


class LoadErrorPageTest(PlatformTestCase):
    """A platform page that cannot load shows a French page naming the server,
    with a way to try again and a way to the server settings."""

    REFUSED = "Le serveur a refusé la connexion : il est peut-être arrêté ou en maintenance."
    CERTIFICATE = ("Le certificat de sécurité de ce serveur n’est pas valable : Ruvo a interrompu la connexion "
                   "pour protéger vos données.")

    def open_platform(self, server):
        desktop = harness.PrivateDesktop(platform_settings(server))
        self.addCleanup(desktop.cleanup)
        driver = harness.WebDriver(env=desktop.env)
        self.addCleanup(driver.stop)
        settings_window = harness.wait_until(lambda: next(iter(harness.list_windows()), None),
                                             message="the settings window")
        settings_handle = driver.current_window()
        self.assertEqual(driver.invoke("open_platform", {"target": "home"}), {"ok": None})
        driver.switch_to_window(driver.wait_for_new_window([settings_handle]))
        return driver, settings_window

    def error_page(self, driver):
        def shown():
            return driver.execute(
                "const message = document.getElementById('load-error-message');"
                "return message && [message.textContent, document.getElementById('load-error-host').textContent,"
                " document.getElementById('load-error-retry').href, document.getElementById('load-error-settings').href,"
                " document.documentElement.lang];")
        return harness.wait_until(shown, 30, message="the load-error page")

    def test_refused_connection_and_untrusted_certificate(self):
        closed_port = harness.free_port()
        cases = {
            "refused": (f"https://tavi.test:{closed_port}/", f"tavi.test:{closed_port}", self.REFUSED),
            "certificate": (self.platform.server_url("untrusted.tavi.test"),
                            f"untrusted.tavi.test:{self.platform.port}", self.CERTIFICATE),
        }
        for name, (server, host, message) in cases.items():
            with self.subTest(name):
                driver, settings_window = self.open_platform(server)
                self.assertEqual(self.error_page(driver), [
                    message, host, server + "ruvo/?tavi_app=team", server + "__tavi_desktop_server_settings__", "fr"])
                self.assertFalse(harness.is_mapped(settings_window.id))
                platform_window = next(w for w in harness.list_windows() if w.id != settings_window.id)
                driver.real_click(platform_window.id, "#load-error-settings")
                harness.wait_until(lambda: harness.is_shown(settings_window.id),
                                   message="the settings window after « Connexion serveur… »")
                driver.stop()


if __name__ == "__main__":
    unittest.main()
