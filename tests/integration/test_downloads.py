"""Downloads of the platform window against the fake platform over real TLS:
the file names a page's address may give, and which download each notice
names.

The program runs without automation (an automated web view gets a network
session of its own, which the program's download handling does not see).
Deep links lead the platform window to the files; the page's notices reach
the fake platform's records."""

import sys
import unittest
import urllib.parse

import harness

sys.path.insert(0, str(harness.SOURCE_DIR / "tests" / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402
from server import HELD_DOWNLOAD_BODY, HELD_DOWNLOAD_PATH  # noqa: E402

PAGE = "/ruvo/frames/"


def requested(name):
    return ("info", f"Téléchargement de « {name} » dans votre dossier Téléchargements…")


def saved(name):
    return ("success", f"« {name} » est enregistré dans Téléchargements.")


def deep_link(route):
    return "tavi-ruvo://open?" + urllib.parse.urlencode({"path": route})


class DownloadsTest(unittest.TestCase):
    """One program for the class, its platform window on PAGE; each test
    starts with an empty download folder."""

    @classmethod
    def setUpClass(cls):
        require_test_network()
        cls.platform = FakePlatform().start()
        cls.addClassCleanup(cls.platform.stop)
        server = cls.platform.server_url()
        cls.desktop = harness.PrivateDesktop({"servers": [{"url": server, "label": "Test"}], "active": server,
                                              "auto_open": False})
        cls.addClassCleanup(cls.desktop.cleanup)
        cls.app = harness.App(deep_link(PAGE), env=cls.desktop.env)
        cls.addClassCleanup(cls.app.stop)
        # The same-origin frame is requested once the page's head, and its
        # notice functions, have been read: the page is ready for notices.
        harness.wait_until(lambda: [r for r in cls.platform.records() if r.get("path") == "/cloud/frame"],
                           30, message="the platform page with its frame")

    def setUp(self):
        for path in self.desktop.downloads.iterdir():
            path.unlink()
        self.mark = len(self.platform.records())

    def reports(self):
        return [(record["kind"], record["text"]) for record in self.platform.records()[self.mark:]
                if record["type"] == "report"]

    def download(self, route):
        launch = harness.run_program(deep_link(route), env=self.desktop.env)
        self.assertEqual(launch.returncode, 0, launch.stderr)

    def assert_notices(self, expected):
        """The page got the `expected` notices ((kind, text) pairs), and no other.
        Each one is posted on a request of its own: they may be recorded in any order."""
        reports = harness.wait_until(lambda: r if len(r := self.reports()) >= len(expected) else None, 30,
                                     message=f"{len(expected)} notices")
        self.assertCountEqual(reports, expected)

    def test_overlapping_downloads_of_one_address_each_name_their_own_file(self):
        # The server holds both answers half sent until both downloads have their file.
        self.download(HELD_DOWNLOAD_PATH)
        harness.wait_until(lambda: requested("x.bin") in self.reports(), 30, message="the first download's file")
        self.download(HELD_DOWNLOAD_PATH)
        harness.wait_until(lambda: requested("x (1).bin") in self.reports(), 30,
                           message="the second download's file")
        status, _headers, _body = self.platform.fetch(HELD_DOWNLOAD_PATH + "?release")
        self.assertEqual(status, 204)
        self.assert_notices([requested("x.bin"), requested("x (1).bin"), saved("x.bin"), saved("x (1).bin")])
        self.assertEqual(harness.directory_snapshot(self.desktop.downloads),
                         {"x.bin": HELD_DOWNLOAD_BODY, "x (1).bin": HELD_DOWNLOAD_BODY})

    def test_hidden_name_is_saved_without_its_leading_dot(self):
        _status, _headers, content = self.platform.fetch("/cloud/files/.bash_login")
        self.mark = len(self.platform.records())
        self.download("/cloud/files/.bash_login")
        self.assert_notices([requested("bash_login"), saved("bash_login")])
        self.assertEqual(harness.directory_snapshot(self.desktop.downloads), {"bash_login": content})


if __name__ == "__main__":
    unittest.main()
