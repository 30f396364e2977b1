"""The launcher page's views with the real program against the fake platform
over real TLS: the first start, saving a first server through the
institution form, an active server whose data service is down, and the
automatic opening of the platform window, once per launch."""

import sys
import unittest

import harness

sys.path.insert(0, str(harness.SOURCE_DIR / "tests" / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402

SETTINGS_SIZE = (980, 680)
PLATFORM_SIZE = (1440, 920)
START_PATH = "/ruvo/"
BACKEND_DOWN = ("Le Web TAVI répond, mais son service de données (Backend) est indisponible. Réessayez plus tard"
                " ou travaillez hors connexion.")
AUTO_OPENED = "Ruvo ouvert automatiquement. Cette fenêtre reste disponible pour changer de serveur."

# What the page shows: its view, which panels and forms are on screen, the status box and the message line.
PAGE_SNAPSHOT = """
// Nothing yet while the page is still to load (after an automatic opening it follows the platform's).
if (!document.getElementById("status")) return {};
const shown = (selector) => {
  const element = document.querySelector(selector);
  return Boolean(element) && element.getClientRects().length > 0 && getComputedStyle(element).visibility !== "hidden";
};
const text = (id) => document.getElementById(id).textContent;
return {
  view: document.body.dataset.view,
  panels: ["first", "splash", "home"].filter((name) => shown(`[data-panel="${name}"]`)),
  institution_form: shown("#institution-form"),
  status: document.getElementById("status").dataset.status,
  status_title: text("status-title"),
  status_detail: text("status-detail"),
  offline_box: shown("#offline"),
  message: text("message"),
};
"""


def one_server_settings(server, auto_open):
    return {"version": 1, "servers": [{"url": server, "label": ""}], "active": server, "auto_open": auto_open}


def size_of(window):
    return (window.width, window.height)


class LauncherViewsTest(unittest.TestCase):
    """One fake platform for the class; each test runs its own program, on a
    desktop of its own, driven through WebDriver."""

    @classmethod
    def setUpClass(cls):
        require_test_network()
        cls.platform = FakePlatform().start()
        cls.addClassCleanup(cls.platform.stop)

    def start_program(self, settings=None):
        """The program on a fresh desktop (with `settings` as its settings file when given)."""
        self.desktop = harness.PrivateDesktop(settings)
        self.addCleanup(self.desktop.cleanup)
        self.driver = harness.WebDriver(env=self.desktop.env)
        self.addCleanup(self.driver.stop)
        self.settings_handle = self.driver.current_window()

    def page(self):
        """A snapshot of the settings window's page (PAGE_SNAPSHOT)."""
        self.driver.switch_to_window(self.settings_handle)
        return self.driver.execute(PAGE_SNAPSHOT)

    def wait_for_page(self, **expected):
        """The page's snapshot once every key of `expected` has that value."""
        last = {}

        def matches():
            last.update(self.page())
            return dict(last) if all(last.get(key) == value for key, value in expected.items()) else None
        try:
            return harness.wait_until(matches, 30, message=f"the page to show {expected}")
        except AssertionError as failure:
            raise AssertionError(f"{failure}; the page shows {last}") from None

    def settle(self):
        """Two turns of the page's event loop, then a round trip over the bridge."""
        self.driver.switch_to_window(self.settings_handle)
        self.driver.execute_async(
            "const done = arguments[0];"
            "setTimeout(() => setTimeout(() => window.ruvo.invoke('window.title').then(done, done), 0), 0);")

    def start_page_requests(self, host):
        return self.platform.requests(path=START_PATH, host=host)

    def wait_for_platform_window_alone(self):
        """The platform window, once it is the only window on screen (the settings window hidden)."""
        def alone():
            windows = harness.list_windows()
            return windows[0] if len(windows) == 1 and size_of(windows[0]) == PLATFORM_SIZE else None
        try:
            return harness.wait_until(alone, 30, message="the platform window alone on screen")
        except AssertionError as failure:
            raise AssertionError(f"{failure}: {harness.list_windows()}") from None

    def choose_institution(self):
        """Picks « Mon entreprise » when the page also offers a personal account."""
        self.driver.execute("if (!document.getElementById('mode-tabs').hidden)"
                            " document.getElementById('tab-institution').click();")

    def test_first_start_shows_the_institution_form(self):
        self.start_program()
        self.assertEqual(self.wait_for_page(view="first")["panels"], ["first"])
        self.choose_institution()
        self.assertEqual(self.page()["institution_form"], True)
        self.assertEqual([(w.title, size_of(w)) for w in harness.list_windows()], [("Ruvo", SETTINGS_SIZE)])
        self.assertIsNone(self.desktop.settings())

    def test_saving_a_working_server_goes_home(self):
        server = self.platform.scenario_url("healthy")
        self.start_program()
        self.wait_for_page(view="first")
        self.choose_institution()
        self.driver.execute(
            "const type = (id, value) => {"
            "  const field = document.getElementById(id); field.focus(); field.value = value;"
            "  field.dispatchEvent(new Event('input', {bubbles: true})); };"
            "type('institution-address', arguments[0]); type('institution-label', arguments[1]);"
            "document.getElementById('institution-save').click();",
            server, "Ministère — essai")

        page = self.wait_for_page(view="home", status="ok")
        self.assertEqual((page["panels"], page["status_title"], page["offline_box"]),
                         (["home"], "Serveur disponible", False))
        saved = self.desktop.settings()
        self.assertEqual((saved["active"], [(s["url"], s["label"]) for s in saved["servers"]]),
                         (server, [(server, "Ministère — essai")]))
        # Saving from the first view opens the platform in place of the settings window.
        self.assertEqual(self.wait_for_platform_window_alone().title, "Ruvo")

    def test_active_server_with_data_service_down(self):
        server = self.platform.scenario_url("data-down")
        self.start_program(one_server_settings(server, auto_open=True))
        page = self.wait_for_page(view="home", status="degraded")
        self.assertEqual((page["panels"], page["status_title"], page["status_detail"], page["offline_box"]),
                         (["home"], "Service de données indisponible", BACKEND_DOWN, True))
        # Nothing was ever opened from this server: no automatic opening without it.
        self.settle()
        self.assertTrue(harness.holds_throughout(
            lambda: [size_of(w) for w in harness.list_windows()] == [SETTINGS_SIZE], 1.5), harness.list_windows())
        self.assertEqual(self.start_page_requests(self.platform.scenario_host("data-down")), [])

    def test_automatic_opening_happens_once_per_launch(self):
        host = self.platform.scenario_host("healthy")
        self.start_program(one_server_settings(self.platform.scenario_url("healthy"), auto_open=True))

        platform_window = self.wait_for_platform_window_alone()
        self.assertEqual(platform_window.title, "Ruvo")
        harness.wait_until(lambda: self.start_page_requests(host), 30, message="the platform's start page")
        self.wait_for_page(status="ok", message=AUTO_OPENED)
        self.assertEqual(len(self.driver.window_handles()), 2)
        # The hidden launcher page never starts while the platform page loads: it follows its load,
        # unless a check slower than its wait (a loaded machine) let it start before the opening.
        launcher_start = self.driver.execute("return performance.timeOrigin;")
        platform_handle = next(h for h in self.driver.window_handles() if h != self.settings_handle)
        self.driver.switch_to_window(platform_handle)
        platform_start, platform_loaded = self.driver.execute(
            "return [performance.timeOrigin, performance.timing.loadEventEnd];")
        self.driver.switch_to_window(self.settings_handle)
        self.assertGreater(platform_loaded, platform_start)
        self.assertFalse(platform_start <= launcher_start < platform_loaded,
                         f"launcher page started {launcher_start - platform_start:.0f} ms into the platform page's "
                         f"{platform_loaded - platform_start:.0f} ms load")

        # From now on, every status the page shows.
        self.driver.execute(
            "window.__statuses = [];"
            "new MutationObserver(() => window.__statuses.push(document.getElementById('status').dataset.status))"
            ".observe(document.getElementById('status'), {attributes: true, attributeFilter: ['data-status']});")
        harness.close_window(platform_window.id)

        settings_window = harness.wait_until(
            lambda: next(iter(w for w in harness.list_windows() if size_of(w) == SETTINGS_SIZE), None), 20,
            message="the settings window back")
        harness.wait_until(lambda: len(self.driver.window_handles()) == 1, message="the platform's context to go")
        # The page checks the server again on its return, and that check succeeds.
        harness.wait_until(lambda: self.driver.execute("return window.__statuses;")[-2:] == ["checking", "ok"], 30,
                           message="a new successful check")
        self.settle()
        self.assertTrue(harness.holds_throughout(
            lambda: [w.id for w in harness.list_windows()] == [settings_window.id], 2.0), harness.list_windows())
        self.assertEqual(self.page()["panels"], ["home"])
        self.assertEqual(len(self.driver.window_handles()), 1)
        # One opening in all: the new window's one load, with the marker it is created with.
        self.assertEqual([record["query"] for record in self.start_page_requests(host)], ["tavi_app=team"])


if __name__ == "__main__":
    unittest.main()
