"""The program's life: first start, later launches, closing, --print-settings."""

import tempfile
import unittest

import harness
from harness import App


class LifecycleTest(unittest.TestCase):
    """Each test starts its own instance, with a configuration home of its own."""

    def setUp(self):
        config = tempfile.TemporaryDirectory()
        self.addCleanup(config.cleanup)
        self.config_home = config.name
        self.env = harness.program_environment(XDG_CONFIG_HOME=self.config_home)
        self.app = self.launch()
        self.window = self.app.wait_for_windows(1)[0]

    def launch(self, *args):
        app = App(*args, env=self.env)
        self.addCleanup(app.stop)
        return app

    def second_launch(self, *args):
        """Runs a later launch to its end and checks that it succeeded."""
        later = self.launch(*args)
        self.assertEqual(later.wait_exit(), 0, later.output())
        return later

    def minimize_settings_window(self):
        # The request is asked again while it has not taken: on a loaded machine the
        # window manager may still be settling the window in when the first one comes.
        def minimized():
            if harness.is_minimized(self.window.id):
                return True
            harness.minimize_window(self.window.id)
            return False
        harness.wait_until(minimized, message="the window to be minimized")
        self.assertNotEqual(harness.active_window(), self.window.id)

    def assert_only_settings_window(self):
        """The settings window is, and stays for a moment, the only window on the display."""
        def only_settings():
            return [window.id for window in harness.list_windows()] == [self.window.id]
        self.assertTrue(only_settings(), harness.list_windows())
        self.assertTrue(harness.holds_throughout(only_settings, 0.5), harness.list_windows())

    def test_first_start_shows_one_settings_window_and_writes_nothing(self):
        self.assertEqual(self.window.title, "Ruvo")
        self.assertEqual((self.window.width, self.window.height), (980, 680))
        self.assert_only_settings_window()
        self.assertTrue(harness.is_shown(self.window.id))
        self.assertEqual(harness.directory_snapshot(harness.settings_directory(self.config_home)), {})
        self.assertTrue(self.app.running())

    def test_second_launch_ends_and_leaves_one_instance(self):
        self.second_launch()
        self.assertTrue(self.app.running())
        self.assert_only_settings_window()

    def test_second_launch_brings_back_the_minimized_settings_window(self):
        self.minimize_settings_window()
        self.second_launch()
        harness.wait_until(lambda: harness.is_shown(self.window.id), message="the window to be shown again")
        harness.wait_until(lambda: harness.active_window() == self.window.id, message="the window to be active")
        self.assert_only_settings_window()

    def test_arguments_that_are_not_deep_links_are_dropped(self):
        cases = [
            ["https://example.test/"],
            ["TAVI-RUVO://open?path=/ruvo/"],
            ["foo"],
            ["tavi-ruvo:/open", "Tavi-Team://open", " tavi-ruvo://open", "--automation", "https://example.test/"],
        ]
        for arguments in cases:
            with self.subTest(arguments=arguments):
                self.minimize_settings_window()
                self.second_launch(*arguments)
                harness.wait_until(lambda: harness.is_shown(self.window.id), message="the window to be shown again")
                self.assert_only_settings_window()
                self.assertTrue(self.app.running())

    def test_closing_the_settings_window_ends_the_program(self):
        harness.close_window(self.window.id)
        self.assertEqual(self.app.wait_exit(), 0, self.app.output())
        self.assertEqual(harness.list_windows(), [])


def settings_text(servers, active):
    """The settings file's text for these servers ((url, label) pairs) and the
    default values of everything else."""
    entries = ",\n".join(
        "    {\n"
        f'      "url": "{url}",\n'
        f'      "label": "{label}",\n'
        '      "last_ok": 0,\n'
        '      "last_latency_ms": 0,\n'
        '      "last_opened": 0\n'
        "    }"
        for url, label in servers)
    server_list = f"[\n{entries}\n  ]" if servers else "[]"
    return ("{\n"
            '  "version": 1,\n'
            f'  "active": "{active}",\n'
            '  "auto_open": true,\n'
            f'  "servers": {server_list},\n'
            '  "window": {\n'
            '    "width": 1440.0,\n'
            '    "height": 920.0,\n'
            '    "maximized": false,\n'
            '    "zoom": 1.0\n'
            "  }\n"
            "}")


class PrintSettingsTest(unittest.TestCase):
    """`ruvo --print-settings` prints the loaded record and touches nothing."""

    def print_settings(self, files):
        """Runs --print-settings over a configuration directory holding `files`
        ({name: text}); returns the run and whether the directory is unchanged."""
        with tempfile.TemporaryDirectory() as config_home:
            directory = harness.settings_directory(config_home)
            directory.mkdir(parents=True)
            for name, text in files.items():
                (directory / name).write_text(text, encoding="utf-8")
            before = harness.directory_snapshot(config_home)
            run = harness.run_program("--print-settings", env=harness.program_environment(XDG_CONFIG_HOME=config_home))
            return run, harness.directory_snapshot(config_home) == before

    def test_prints_the_loaded_record_in_the_file_format(self):
        cases = [
            ("nothing saved", {}, settings_text([], "")),
            ("legacy server file", {"server-url.txt": "Tavi.Example\n"},
             settings_text([("https://tavi.example/", "tavi.example")], "https://tavi.example/")),
        ]
        for name, files, expected in cases:
            with self.subTest(name):
                run, unchanged = self.print_settings(files)
                self.assertEqual(run.returncode, 0, run.stderr)
                self.assertEqual(run.stdout, expected)
                self.assertTrue(unchanged)

    def test_does_not_reach_the_running_instance(self):
        with tempfile.TemporaryDirectory() as running_home:
            app = App(env=harness.program_environment(XDG_CONFIG_HOME=running_home))
            self.addCleanup(app.stop)
            window = app.wait_for_windows(1)[0]
            harness.minimize_window(window.id)
            harness.wait_until(lambda: harness.is_minimized(window.id), message="the window to be minimized")

            run, unchanged = self.print_settings({"server-url.txt": "Tavi.Example\n"})
            self.assertEqual(run.returncode, 0, run.stderr)
            self.assertIn('"active": "https://tavi.example/"', run.stdout)
            self.assertTrue(unchanged)
            # A launch that reached the instance would have shown its window again.
            def untouched():
                return [w.id for w in harness.list_windows()] == [window.id] and harness.is_minimized(window.id)
            self.assertTrue(harness.holds_throughout(untouched, 1.0), harness.list_windows())
            self.assertTrue(app.running())
            self.assertEqual(harness.directory_snapshot(running_home), {})


if __name__ == "__main__":
    unittest.main()
