"""The platform window's title as the desktop sees it (notifications, launcher
badge, window title), and the menu's keyboard shortcuts: zoom, and text
editing keys that stay with the page's fields.

A notification server of our own runs on the private session bus
(fake_notifications.py) and records every notification and badge signal."""

import json
import pathlib
import subprocess
import tempfile
import unittest

import harness
from test_platform_window import START_PAGE, OpenPlatformCase

UNREAD_BODY = "2 nouvel(s) élément(s) : messages Ruvo ou notifications (3 non lu(s) au total)."
CALL_TITLE = "TAVI \u2014 Appel entrant"
CALL_INVITATION = "\nOuvrez TAVI pour rejoindre ou refuser."
APPLICATION_URI = "application://org.tavi.ruvo.desktop.desktop"


class NotificationServer:
    """fake_notifications.py, running until stop()."""

    def __init__(self):
        self._directory = tempfile.TemporaryDirectory(prefix="ruvo-notifications.")
        self.path = pathlib.Path(self._directory.name) / "records.jsonl"
        self.process = subprocess.Popen(["/usr/bin/python3", str(harness.SOURCE_DIR / "tests" / "integration"
                                                                  / "fake_notifications.py"), str(self.path)],
                                        stdin=subprocess.PIPE, stdout=subprocess.PIPE, text=True)
        if self.process.stdout.readline().strip() != "ready":
            self.stop()
            raise AssertionError("the fake notification server did not start")

    def records(self, kind):
        if not self.path.exists():
            return []
        lines = self.path.read_text(encoding="utf-8").splitlines()
        return [entry for entry in map(json.loads, lines) if entry["type"] == kind]

    def stop(self):
        if self.process.poll() is None:
            self.process.stdin.close()
            self.process.wait(10)
        self._directory.cleanup()


class AttentionAndMenuTest(OpenPlatformCase):

    @classmethod
    def setUpClass(cls):
        cls.notifications = NotificationServer()
        cls.addClassCleanup(cls.notifications.stop)
        super().setUpClass()

    def activate(self, window_id):
        subprocess.run(["xdotool", "windowactivate", "--sync", str(window_id)], check=True, capture_output=True)

    def set_title(self, title):
        self.driver.switch_to_window(self.platform_handle)
        self.driver.execute("document.title = arguments[0];", title)

    def leave_platform_window(self):
        """Brings the settings window forward with the menu's shortcut (Ctrl+,), so
        that the platform window is not focused."""
        self.click("h1")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+comma"], check=True)
        settings = harness.wait_until(
            lambda: next((w for w in harness.list_windows() if w.id != self.platform_window.id), None),
            message="the settings window")
        harness.wait_until(lambda: harness.active_window() == settings.id, message="the settings window focused")

    def platform_title(self):
        return next(w.title for w in harness.list_windows() if w.id == self.platform_window.id)

    def test_unread_growth_in_the_background_notifies_once(self):
        self.activate(self.platform_window.id)
        self.set_title("(1) Discussions")
        harness.wait_until(lambda: self.platform_title() == "(1) Discussions \u2014 Ruvo", message="the first title")
        notified = len(self.notifications.records("notify"))
        self.assertEqual(notified, 0, "no notification while the window has the focus")

        self.leave_platform_window()
        self.set_title("(3) Discussions")
        harness.wait_until(lambda: self.platform_title() == "(3) Discussions \u2014 Ruvo", message="the new title")
        harness.wait_until(lambda: len(self.notifications.records("notify")) > notified, message="a notification")
        self.assertTrue(harness.holds_throughout(lambda: len(self.notifications.records("notify")) == notified + 1, 1.0))
        notification = self.notifications.records("notify")[-1]
        self.assertEqual((notification["summary"], notification["body"]), ("TAVI", UNREAD_BODY))
        badges = [(e["uri"], e["properties"]) for e in self.notifications.records("launcher_entry")]
        self.assertEqual(badges[-1], (APPLICATION_URI, {"count": 3, "count-visible": True}))

        # A call: the caller's name shows as typed, markup and all.
        self.set_title("\U0001F4DE <b>Zoé</b> & <a href='https://x.test'>Léa</a>\u0007 \u00b7 (3) Discussions")
        harness.wait_until(lambda: self.notifications.records("notify")[-1]["summary"] == CALL_TITLE,
                           message="the call notification")
        self.assertEqual(self.notifications.records("notify")[-1]["body"],
                         "&lt;b&gt;Zoé&lt;/b&gt; &amp; &lt;a href='https://x.test'&gt;Léa&lt;/a&gt;" + CALL_INVITATION)

    def zoom_notices(self):
        return [text for kind, text in self.reports_since() if text.startswith("Zoom")]

    def test_zoom_shortcuts_change_the_page_and_the_settings(self):
        self.activate(self.platform_window.id)
        self.click("h1")
        steps = [("ctrl+equal", 1.1, "Zoom : 110 %"), ("ctrl+KP_Add", 1.2, "Zoom : 120 %"),
                 ("ctrl+minus", 1.1, "Zoom : 110 %"), ("ctrl+0", 1.0, "Zoom : 100 %")]
        for key, factor, notice in steps:
            with self.subTest(key):
                seen = len(self.zoom_notices())
                subprocess.run(["xdotool", "key", "--clearmodifiers", key], check=True)
                harness.wait_until(lambda: len(self.zoom_notices()) > seen, message=f"the notice after {key}")
                self.assertEqual(self.zoom_notices()[-1], notice)
                self.assertEqual(self.desktop.settings()["window"]["zoom"], factor)

    def focus_field(self, field_id):
        self.click(f"#{field_id}")
        harness.wait_until(lambda: self.driver.execute("return document.activeElement.id;") == field_id,
                           message=f"#{field_id} focused")

    def test_copy_and_paste_in_page_fields(self):
        self.activate(self.platform_window.id)
        self.driver.execute("document.body.insertAdjacentHTML('afterbegin',"
                            " '<input id=\"from\" value=\"bonjour Ruvo\"><input id=\"to\">');")
        self.focus_field("from")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+a"], check=True)
        harness.wait_until(lambda: self.driver.execute(
            "const field = document.getElementById('from'); return [field.selectionStart, field.selectionEnd];")
            == [0, len("bonjour Ruvo")], message="the field's text selected")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+c"], check=True)
        self.focus_field("to")
        subprocess.run(["xdotool", "key", "--clearmodifiers", "ctrl+v"], check=True)
        harness.wait_until(lambda: self.driver.execute("return document.getElementById('to').value;") == "bonjour Ruvo",
                           message="the pasted text")
        self.assertEqual(self.driver.url(), self.platform.url("tavi.test", START_PAGE))


if __name__ == "__main__":
    unittest.main()
