"""The platform window against the fake platform over real TLS: where its
pages may go, its pop-ups, deep links, what it adds to pages, downloads, and
the size it keeps when closed.

Clicks are real X pointer clicks (a user gesture for the page); "script" ways
leave the page from JavaScript, without one. Addresses handed to the desktop
reach a recording default application (harness.PrivateDesktop)."""

import contextlib
import subprocess
import sys
import unittest
import urllib.parse

import harness

sys.path.insert(0, str(harness.SOURCE_DIR / "tests" / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402
from server import HELD_DOWNLOAD_BODY, HELD_DOWNLOAD_PATH  # noqa: E402

SETTINGS_SIZE = (980, 680)
POPUP_SIZE = (1200, 800)
SETTINGS_ROUTE = "/__tavi_desktop_server_settings__"
START_PAGE = "/ruvo/links/"
DESKTOP_LINK_TEXT = "Connexion serveur\u2026"


platform_settings = harness.platform_settings


def requested(name):
    return ("info", f"Téléchargement de « {name} » dans votre dossier Téléchargements…")


def saved(name):
    return ("success", f"« {name} » est enregistré dans Téléchargements.")


def size_of(window):
    return (window.width, window.height)


class PlatformTestCase(unittest.TestCase):
    """One fake platform for the class, and helpers on its records."""

    @classmethod
    def setUpClass(cls):
        require_test_network()
        cls.platform = FakePlatform().start()
        cls.addClassCleanup(cls.platform.stop)
        cls.server = cls.platform.server_url()

    def mark_records(self):
        """From now on, requests_since() sees only newer records."""
        self.mark = len(self.platform.records())

    def requests_since(self, path=None):
        return [record for record in self.platform.records()[self.mark:]
                if record["type"] == "request" and (path is None or record["path"] == path)]

    def reports_since(self):
        return [(record["kind"], record["text"]) for record in self.platform.records()[self.mark:]
                if record["type"] == "report"]


class OpenPlatformCase(PlatformTestCase):
    """One program for the class, driven through WebDriver, its platform window
    open on the fake platform. Each test (and each case) starts on START_PAGE
    with a fresh marker on the page, without pop-ups, the settings window
    hidden and nothing recorded by the default application."""

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop = harness.PrivateDesktop(platform_settings(cls.server))
        cls.addClassCleanup(cls.desktop.cleanup)
        cls.driver = harness.WebDriver(env=cls.desktop.env)
        cls.addClassCleanup(cls.driver.stop)
        cls.settings_window = harness.wait_until(
            lambda: next(iter(harness.list_windows()), None), message="the settings window")
        cls.settings_handle = cls.driver.current_window()

        if cls.driver.invoke("open_platform", {"target": "home"}) != {"ok": None}:
            raise AssertionError("open_platform failed")
        cls.platform_handle = cls.driver.wait_for_new_window([cls.settings_handle])
        cls.platform_window = harness.wait_until(
            lambda: next((w for w in harness.list_windows() if w.id != cls.settings_window.id), None),
            message="the platform window")
        cls.driver.switch_to_window(cls.platform_handle)
        harness.wait_until(lambda: cls.driver.execute("return document.readyState") == "complete",
                           message="the first platform page")
        cls.first_url = cls.driver.url()
        cls.first_requests = [record for record in cls.platform.records()
                              if record["type"] == "request" and record["path"] != "/mobile/setup/"]

    def setUp(self):
        self.start_page()

    def start_page(self, path=START_PAGE):
        """Back to the starting state (see the class), on `path`."""
        for window in harness.list_windows():
            if window.id not in (self.platform_window.id, self.settings_window.id):
                harness.close_window(window.id)
        if harness.is_mapped(self.settings_window.id):
            # With the platform window open, closing the settings window hides it.
            harness.close_window(self.settings_window.id)
        harness.wait_until(lambda: [w.id for w in harness.list_windows()] == [self.platform_window.id],
                           message="the platform window alone")
        harness.wait_until(lambda: sorted(self.driver.window_handles())
                           == sorted([self.settings_handle, self.platform_handle]),
                           message="the pop-ups' browsing contexts to go")
        self.driver.switch_to_window(self.platform_handle)
        self.driver.navigate(self.platform.url("tavi.test", path))
        self.marker = f"{self.id()} {path}"
        self.driver.execute("window.__testMarker = arguments[0];", self.marker)
        self.desktop.forget_opened()
        self.mark_records()

    def click(self, selector):
        self.driver.real_click(self.platform_window.id, selector)

    def assert_page_stays(self):
        """The platform window keeps its document, and no window appears or goes."""
        self.driver.switch_to_window(self.platform_handle)
        expected_url = self.platform.url("tavi.test", START_PAGE)

        def unchanged():
            return (self.driver.url() == expected_url
                    and self.driver.execute("return window.__testMarker;") == self.marker
                    and [w.id for w in harness.list_windows()] == [self.platform_window.id])
        self.assertTrue(harness.holds_throughout(unchanged, 1.0),
                        f"url {self.driver.url()}, windows {harness.list_windows()}")
        self.assertEqual(sorted(self.driver.window_handles()), sorted([self.settings_handle, self.platform_handle]))

    def wait_opened(self, address):
        """The default application was given `address`, and only it."""
        harness.wait_until(lambda: self.desktop.opened(), message=f"{address} to reach the default application")
        self.assertEqual(self.desktop.opened(), [address])


class PlatformWindowTest(OpenPlatformCase):
    """Where the platform window's pages may go, what they get, pop-ups and deep links."""

    # ---- Navigation ----

    def test_listed_page_stays_in_the_window(self):
        ways = {
            "link click": lambda: self.click("#link-allowed"),
            "script": lambda: self.driver.execute("location.href = '/cloud/';"),
        }
        for name, leave in ways.items():
            with self.subTest(name):
                self.start_page()
                leave()
                target = self.server + "cloud/"
                harness.wait_until(lambda: self.driver.url() == target, message=f"{target} in the window")
                harness.wait_until(lambda: self.driver.execute("return document.readyState") == "complete",
                                   message="the page to load")
                self.assertIsNone(self.driver.execute("return window.__testMarker;"))
                self.assertEqual([(r["host"], r["query"]) for r in self.requests_since("/cloud/")], [("tavi.test", "")])
                self.assertEqual(self.desktop.opened(), [])

    def test_other_addresses_go_to_the_default_application(self):
        targets = {
            "same origin, unlisted path": ("#link-not-allowed", self.server + "dashboard/"),
            "other site": ("#link-external", self.platform.url("autre.test", "/page")),
            "mail": ("#link-mailto", "mailto:contact@tavi.test"),
        }
        for name, (selector, address) in targets.items():
            ways = {
                "link click": lambda: self.click(selector),
                "script": lambda: self.driver.execute("location.href = document.querySelector(arguments[0]).href;",
                                                      selector),
            }
            for way, leave in ways.items():
                with self.subTest(name, way=way):
                    self.start_page()
                    leave()
                    self.wait_opened(address)
                    self.assert_page_stays()

    def test_server_settings_route_brings_back_the_settings_window(self):
        ways = {
            "link click": lambda: self.click("#link-server-settings"),
            "script": lambda: self.driver.execute("location.href = arguments[0];", SETTINGS_ROUTE),
        }
        drawer_script = ("const drawer = document.getElementById('drawer');"
                         "return drawer.classList.contains('open') && !drawer.hasAttribute('inert')"
                         " && document.getElementById('drawer-toggle').getAttribute('aria-expanded') === 'true';")
        for name, leave in ways.items():
            with self.subTest(name):
                self.start_page()
                self.driver.switch_to_window(self.settings_handle)
                self.driver.execute("if (document.getElementById('drawer').classList.contains('open'))"
                                    " document.getElementById('drawer-close').click();")
                harness.wait_until(lambda: not self.driver.execute(drawer_script), message="the drawer to close")
                self.driver.switch_to_window(self.platform_handle)
                self.assertFalse(harness.is_mapped(self.settings_window.id))

                leave()
                harness.wait_until(lambda: harness.is_shown(self.settings_window.id),
                                   message="the settings window to show")
                self.driver.switch_to_window(self.settings_handle)
                harness.wait_until(lambda: self.driver.execute(drawer_script), message="the server drawer to open")
                self.driver.switch_to_window(self.platform_handle)
                self.assertEqual(self.driver.url(), self.platform.url("tavi.test", START_PAGE))
                self.assertEqual(self.driver.execute("return window.__testMarker;"), self.marker)
                self.assertEqual(self.requests_since(SETTINGS_ROUTE), [])
                self.assertEqual(self.desktop.opened(), [])

    # ---- New windows ----

    def test_new_window_requests_for_listed_pages_open_pop_ups(self):
        # Each pop-up stays open while the next one opens: they are distinct windows.
        ways = {"link with target _blank": "#link-blank", "window.open": "#button-window-open"}
        pop_ups = []
        for name, selector in ways.items():
            with self.subTest(name):
                self.mark_records()
                known_windows = {w.id for w in harness.list_windows()}
                known_handles = self.driver.window_handles()
                self.click(selector)
                window = harness.wait_until(
                    lambda: next((w for w in harness.list_windows() if w.id not in known_windows), None),
                    message="a pop-up window")
                handle = self.driver.wait_for_new_window(known_handles)
                pop_ups.append(window.id)
                self.assertEqual((window.title, size_of(window)), ("Ruvo", POPUP_SIZE))

                self.driver.switch_to_window(handle)
                harness.wait_until(lambda: self.driver.url() == self.server + "ruvo/code/",
                                   message="the pop-up's page")
                self.assertEqual([(r["host"], r["query"]) for r in self.requests_since("/ruvo/code/")],
                                 [("tavi.test", "")])
                self.assertEqual(self.driver.execute("return [typeof window.TAVIDesktopShell, typeof window.ruvo,"
                                                     " typeof window.webkit];"), ["object", "undefined", "undefined"])
                self.driver.switch_to_window(self.platform_handle)
                self.assertEqual(self.driver.url(), self.platform.url("tavi.test", START_PAGE))
                self.assertEqual(self.driver.execute("return window.__testMarker;"), self.marker)
        self.assertEqual(sorted(w.id for w in harness.list_windows()), sorted([self.platform_window.id, *pop_ups]))
        self.assertEqual(self.desktop.opened(), [])

    def test_new_window_requests_for_other_addresses_go_to_the_default_application(self):
        targets = {
            "other site": self.platform.url("autre.test", "/page"),
            "same origin, unlisted path": self.server + "dashboard/",
        }
        # Elements of the test's own, clicked for real: pages open windows only on a user gesture.
        elements = {
            "link with target _blank": "const a = document.createElement('a'); a.id = 'test-element';"
                                       " a.href = arguments[0]; a.target = '_blank'; a.textContent = 'Ouvrir';"
                                       " document.body.prepend(a);",
            "window.open": "const b = document.createElement('button'); b.id = 'test-element';"
                           " b.textContent = 'Ouvrir'; b.onclick = () => window.open(arguments[0]);"
                           " document.body.prepend(b);",
        }
        for name, address in targets.items():
            for way, script in elements.items():
                with self.subTest(name, way=way):
                    self.start_page()
                    self.driver.execute(script, address)
                    self.click("#test-element")
                    self.wait_opened(address)
                    self.assert_page_stays()

    # ---- Deep links ----

    def test_deep_link_of_a_later_launch_navigates_the_open_window(self):
        cases = [
            ("tavi-ruvo://open?path=%2Fmeet%2Fcode%2FABC", "/ruvo/code/ABC", ""),
            ("tavi-team://open?path=%2Fcloud%2F%3Fview%3Drecent", "/cloud/", "view=recent"),
        ]
        for link, path, query in cases:
            with self.subTest(link):
                self.start_page()
                launch = harness.run_program(link, env=self.desktop.env)
                self.assertEqual(launch.returncode, 0, launch.stderr)
                expected = self.platform.url("tavi.test", path) + (f"?{query}" if query else "")
                harness.wait_until(lambda: self.driver.url() == expected, message=f"{expected} in the window")
                self.assertEqual([(r["host"], r["query"]) for r in self.requests_since(path)], [("tavi.test", query)])
                self.assertEqual([w.id for w in harness.list_windows()], [self.platform_window.id])

    # ---- What pages get ----

    # ---- Confinement: the window's own document is judged at its response ----

    def race_target(self, name):
        """An address of another origin whose first request is answered late,
        so that a second load of it is answered first."""
        return self.platform.url("autre.test", "/race/") + "?" + urllib.parse.urlencode({"token": f"{self.id()} {name}"})

    def test_races_redirects_and_frames_never_show_another_origin(self):
        add_frame = ("const frame = document.createElement('iframe'); frame.src = arguments[0];"
                     " document.body.appendChild(frame);")
        ways = {
            "top level, then a frame 100 ms later": f"location.href = arguments[0]; setTimeout(() => {{ {add_frame} }}, 100);",
            "frame, then the top level 100 ms later": f"{add_frame} setTimeout(() => {{ location.href = arguments[0]; }}, 100);",
            "redirect from a listed page": "location.href = '/ruvo/redirect/?to=' + encodeURIComponent(arguments[0]);",
        }
        for name, script in ways.items():
            with self.subTest(name):
                self.start_page()
                other = self.race_target(name)
                self.driver.execute(script, other)
                self.wait_opened(other)
                self.assert_page_stays()

    def test_frame_of_another_origin_cannot_take_the_window_after_a_click(self):
        other = self.race_target("frame escape")
        escape = self.platform.url("autre.test", "/ruvo/frame-escape/") + "?" + urllib.parse.urlencode({"to": other})
        self.driver.execute_async(
            "const [address, done] = arguments; const frame = document.createElement('iframe');"
            "frame.id = 'escape-frame'; frame.style = 'width: 300px; height: 200px';"
            "frame.onload = () => done(true); frame.src = address; document.body.prepend(frame);", escape)
        # The frame's page is small enough for its button to sit in the frame's view.
        self.driver.real_click(self.platform_window.id, "#escape-frame")
        self.wait_opened(other)
        self.assert_page_stays()

    def shell_facts(self):
        """What the page sees of the desktop: its shell object, bridge and link."""
        harness.wait_until(
            lambda: self.driver.execute("return document.getElementById('tavi-desktop-server') !== null;"),
            message="the desktop link")
        return self.driver.execute(
            "const link = document.getElementById('tavi-desktop-server');"
            "const shell = window.TAVIDesktopShell;"
            "let changed = false; try { shell.version = 'x'; changed = shell.version === 'x'; } catch (e) {}"
            "return {shell: Object.assign({}, shell), frozen: Object.isFrozen(shell) && !changed,"
            " ruvo: typeof window.ruvo, webkit: typeof window.webkit,"
            " links: document.querySelectorAll('#tavi-desktop-server').length,"
            " text: link.textContent, href: link.getAttribute('href'),"
            " position: getComputedStyle(link).position,"
            " parent: link.parentElement === document.body ? 'body' : link.parentElement.className,"
            " last: link.parentElement.lastElementChild === link,"
            " siblings: Array.from(link.parentElement.children, (node) => node.textContent)};")

    def test_pages_get_the_desktop_shell_and_link_but_no_bridge(self):
        shell = {"version": "0.1.0", "os": "linux", "settingsRoute": SETTINGS_ROUTE}
        common = {"shell": shell, "frozen": True, "ruvo": "undefined", "webkit": "undefined", "links": 1,
                  "text": DESKTOP_LINK_TEXT, "href": SETTINGS_ROUTE}
        cases = {
            "/ruvo/": {"position": "fixed", "parent": "body", "last": True},
            "/ruvo/code/ABC": {"position": "fixed", "parent": "body", "last": True},
            "/ruvo/menu/": {"position": "static", "parent": "tavi-app__menu-panel", "last": False,
                            "siblings": ["Profil", DESKTOP_LINK_TEXT, "Déconnexion"]},
        }
        for path, expected in cases.items():
            with self.subTest(path):
                self.start_page(path)
                facts = self.shell_facts()
                if "siblings" not in expected:
                    del facts["siblings"]
                self.assertEqual(facts, {**common, **expected})

    def test_first_address_carries_the_app_marker_and_later_openings_do_not(self):
        self.assertEqual(self.first_url, self.server + "ruvo/?tavi_app=team")
        self.assertEqual([(r["path"], r["query"]) for r in self.first_requests[:1]], [("/ruvo/", "tavi_app=team")])
        cases = [("files", "/cloud/", ""), ("recent", "/cloud/", "view=recent"), ("home", "/ruvo/", "")]
        for target, path, query in cases:
            with self.subTest(target):
                self.start_page()
                self.driver.switch_to_window(self.settings_handle)
                self.assertEqual(self.driver.invoke("open_platform", {"target": target}), {"ok": None})
                self.assertTrue(self.driver.invoke("desktop_state")["ok"]["platform_open"])
                self.driver.switch_to_window(self.platform_handle)
                expected = self.platform.url("tavi.test", path) + (f"?{query}" if query else "")
                harness.wait_until(lambda: self.driver.url() == expected, message=f"{expected} in the window")
                self.assertEqual([r["query"] for r in self.requests_since(path)], [query])
                self.assertEqual([w.id for w in harness.list_windows()], [self.platform_window.id])


class WindowLifeTest(PlatformTestCase):
    """The automatic opening and the closing of the platform window; each case
    is a program of its own, whose settings give the platform window 1100×750."""

    STORED_WINDOW = {"width": 1100.0, "height": 750.0, "maximized": False, "zoom": 1.0}

    @contextlib.contextmanager
    def running(self, auto_open):
        """(desktop, driver) of a program of its own, ended when the block ends."""
        desktop = harness.PrivateDesktop(platform_settings(self.server, auto_open, self.STORED_WINDOW))
        try:
            self.mark_records()
            driver = harness.WebDriver(env=desktop.env)
            try:
                yield desktop, driver
            finally:
                driver.stop()
        finally:
            desktop.cleanup()

    def test_automatic_opening_opens_one_platform_window_once(self):
        for auto_open, sizes in [(True, [(1100, 750)]), (False, [SETTINGS_SIZE])]:
            with self.subTest(auto_open=auto_open), self.running(auto_open) as (desktop, driver):
                # The launcher's check of the server comes first, then the opening if any.
                harness.wait_until(lambda: self.requests_since("/mobile/setup/"), message="the server check")
                harness.wait_until(lambda: [size_of(w) for w in harness.list_windows()] == sizes,
                                   message=f"the windows {sizes}")
                self.assertTrue(harness.holds_throughout(
                    lambda: [size_of(w) for w in harness.list_windows()] == sizes, 1.5), harness.list_windows())
                expected = [("/ruvo/", "tavi_app=team")] if auto_open else []
                self.assertEqual([(r["path"], r["query"]) for r in self.requests_since()
                                  if r["path"] != "/mobile/setup/"], expected)
                self.assertEqual(len(driver.window_handles()), 1 + len(expected))
                if auto_open:
                    # A later launch hands its link over to this one and checks nothing itself.
                    checks = len(self.requests_since("/mobile/setup/"))
                    launch = harness.run_program("tavi-ruvo://open?path=%2Fmeet%2Fcode%2FABC", env=desktop.env)
                    self.assertEqual(launch.returncode, 0, launch.stderr)
                    harness.wait_until(lambda: self.requests_since("/ruvo/code/ABC"), message="the link's page")
                    self.assertEqual(len(self.requests_since("/mobile/setup/")), checks)

    def maximize(self, window_id):
        subprocess.run(["wmctrl", "-i", "-r", hex(window_id), "-b", "add,maximized_vert,maximized_horz"], check=True)
        harness.wait_until(lambda: {"_NET_WM_STATE_MAXIMIZED_VERT", "_NET_WM_STATE_MAXIMIZED_HORZ"}
                           <= harness.window_states(window_id), message="the window to be maximized")

    def resize(self, window_id):
        subprocess.run(["wmctrl", "-i", "-r", hex(window_id), "-e", "0,-1,-1,1000,700"], check=True)

    def test_closing_stores_the_size_and_shows_the_settings_window(self):
        cases = [
            # name, action, inner size of the window to wait for (None: larger than stored), stored window
            ("resized", self.resize, [1000, 700], {"width": 1000.0, "height": 700.0, "maximized": False}),
            ("maximized", self.maximize, None, {"width": 1100.0, "height": 750.0, "maximized": True}),
        ]
        for name, act, inner_size, stored in cases:
            with self.subTest(name), self.running(auto_open=True) as (desktop, driver):
                settings_handle = driver.current_window()
                platform_handle = driver.wait_for_new_window([settings_handle])
                platform_window = harness.wait_until(
                    lambda: next((w for w in harness.list_windows() if size_of(w) == (1100, 750)), None),
                    message="the platform window")
                driver.switch_to_window(platform_handle)

                act(platform_window.id)
                # The window's inside (menu bar and page) takes the new size, and the
                # page's width shows that the program has laid itself out in it.
                page_width = "return window.innerWidth;"
                if inner_size:
                    harness.wait_until(lambda: list(harness.window_size(platform_window.id)) == inner_size
                                       and driver.execute(page_width) == inner_size[0],
                                       message="the new window size")
                else:
                    harness.wait_until(lambda: harness.window_size(platform_window.id)[0] > 1100
                                       and driver.execute(page_width) > 1100, message="the larger window")
                harness.close_window(platform_window.id)

                # The settings window may have been hidden before it was ever seen.
                settings_window = harness.wait_until(
                    lambda: next((w for w in harness.list_windows() if size_of(w) == SETTINGS_SIZE
                                  and harness.is_shown(w.id)), None), message="the settings window back")
                harness.wait_until(lambda: [w.id for w in harness.list_windows()] == [settings_window.id],
                                   message="the settings window alone")
                harness.wait_until(lambda: desktop.settings()["window"]["maximized"] == stored["maximized"],
                                   message="the stored window")
                self.assertEqual({key: desktop.settings()["window"][key] for key in stored}, stored)
                # The automatic opening happened once for this launch.
                self.assertTrue(harness.holds_throughout(
                    lambda: [w.id for w in harness.list_windows()] == [settings_window.id], 1.5),
                    harness.list_windows())
                self.assertEqual(len(self.requests_since("/ruvo/")), 1)


class DownloadTest(PlatformTestCase):
    """Downloads in the platform window of a program started without
    automation (an automated web view gets a network session of its own, which
    the program's download handling does not see). Deep links lead the window
    to the files; the page's notices reach the fake platform's records."""

    PAGE = "/ruvo/frames/"

    @classmethod
    def setUpClass(cls):
        super().setUpClass()
        cls.desktop = harness.PrivateDesktop(platform_settings(cls.server))
        cls.addClassCleanup(cls.desktop.cleanup)
        cls.app = harness.App(cls.deep_link(cls.PAGE), env=cls.desktop.env)
        cls.addClassCleanup(cls.app.stop)
        # The same-origin frame is requested once the page's head, and its
        # notice functions, have been read: the page is ready for notices.
        harness.wait_until(lambda: [r for r in cls.platform.records() if r.get("path") == "/cloud/frame"],
                           30, message="the platform page with its frame")
        cls.page_url = cls.platform.url("tavi.test", cls.PAGE) + "?tavi_app=team"

    deep_link = staticmethod(harness.deep_link)

    def setUp(self):
        for path in self.desktop.downloads.iterdir():
            path.unlink()
        self.mark_records()

    def download(self, route):
        launch = harness.run_program(self.deep_link(route), env=self.desktop.env)
        self.assertEqual(launch.returncode, 0, launch.stderr)

    def assert_notices(self, expected):
        """The page got the `expected` notices ((kind, text) pairs), and no other. The
        page posts each one on a request of its own, so they may reach the records
        in any order."""
        reports = harness.wait_until(lambda: r if len(r := self.reports_since()) >= len(expected) else None, 30,
                                     message=f"{len(expected)} notices")
        self.assertCountEqual(reports, expected)

    def test_files_are_saved_under_their_name_and_never_overwritten(self):
        _status, _headers, content = self.platform.fetch("/cloud/files/42/rapport.pdf")
        first = len(self.platform.records())
        for name in ["rapport.pdf", "rapport (1).pdf"]:
            with self.subTest(name):
                self.mark_records()
                self.download("/cloud/files/42/rapport.pdf")
                self.assert_notices([requested(name), saved(name)])
                self.assertEqual(harness.directory_snapshot(self.desktop.downloads)[name], content)
        self.assertEqual(harness.directory_snapshot(self.desktop.downloads),
                         {"rapport.pdf": content, "rapport (1).pdf": content})
        pages = {record["page"] for record in self.platform.records()[first:] if record["type"] == "report"}
        self.assertEqual(pages, {self.page_url})

    def test_overlapping_downloads_of_one_address_each_name_their_own_file(self):
        # The server holds both answers half sent until both downloads have their file.
        self.download(HELD_DOWNLOAD_PATH)
        harness.wait_until(lambda: requested("x.bin") in self.reports_since(), 30, message="the first download's file")
        self.download(HELD_DOWNLOAD_PATH)
        harness.wait_until(lambda: requested("x (1).bin") in self.reports_since(), 30,
                           message="the second download's file")
        status, _headers, _body = self.platform.fetch(HELD_DOWNLOAD_PATH + "?release")
        self.assertEqual(status, 204)
        self.assert_notices([requested("x.bin"), requested("x (1).bin"), saved("x.bin"), saved("x (1).bin")])
        self.assertEqual(harness.directory_snapshot(self.desktop.downloads),
                         {"x.bin": HELD_DOWNLOAD_BODY, "x (1).bin": HELD_DOWNLOAD_BODY})

    def test_hidden_name_is_saved_without_its_leading_dot(self):
        _status, _headers, content = self.platform.fetch("/cloud/files/.bash_login")
        self.mark_records()
        self.download("/cloud/files/.bash_login")
        self.assert_notices([requested("bash_login"), saved("bash_login")])
        self.assertEqual(harness.directory_snapshot(self.desktop.downloads), {"bash_login": content})

    def test_broken_download_gives_the_failure_notice(self):
        self.download("/cloud/files/slow.bin")
        self.assert_notices([
            ("info", "Téléchargement de « slow.bin » dans votre dossier Téléchargements…"),
            ("error", "Le téléchargement de « slow.bin » a échoué."),
        ])
        # Neither the name claimed for it nor the engine's partial file stays behind.
        harness.wait_until(lambda: harness.directory_snapshot(self.desktop.downloads) == {},
                           message="nothing left of the broken download")
        self.assertTrue(self.app.running())


if __name__ == "__main__":
    unittest.main()
