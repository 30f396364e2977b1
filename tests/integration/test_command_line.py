"""The command line as users meet it: help, version, refused arguments,
starting without a display, and the window module's release check."""

import os
import pathlib
import shutil
import subprocess
import tempfile
import unittest

import harness
from harness import App

PRODUCT = harness.source_string_constant("src/core/config/identity.h", "PRODUCT_NAME")
RELEASE = harness.source_string_constant("src/core/config/identity.h", "RELEASE_VERSION")
LINK = "tavi-ruvo://open?path=/ruvo/"

HELP = (
    "Ruvo, l’application de bureau du module Ruvo de la plateforme TAVI.\n"
    "\n"
    "Usage : ruvo [LIEN…]\n"
    "        ruvo OPTION\n"
    "\n"
    "  tavi-ruvo://open?path=/ruvo/…         ouvre cette page (ou tavi-team://…)\n"
    "  --print-settings                      affiche les réglages tels que chargés\n"
    "  --probe ADRESSE [--timeout SECONDES]  teste un serveur (une ligne JSON)\n"
    "  --help                                affiche cette aide\n"
    "  --version                             affiche la version\n"
)
NO_DISPLAY = ("Ruvo ne peut pas s’ouvrir : aucun affichage graphique "
              "(variable DISPLAY ou WAYLAND_DISPLAY absente).\n")
# The stand-ins for the window module the build puts beside the program.
TEST_MODULES = pathlib.Path(harness.BINARY).parent / "test-modules"


def unknown(option):
    return f"ruvo : option inconnue « {option} ». Essayez « ruvo --help ».\n"


def unreachable(name):
    return f"Ruvo ne peut pas s’ouvrir : l’affichage « {name} » est injoignable.\n"


def free_display():
    """An X display name no server answers: neither its socket nor its lock exists."""
    listening = pathlib.Path("/proc/net/unix").read_text()
    for number in range(97, 200):
        socket = f"/tmp/.X11-unix/X{number}"
        if not os.path.exists(socket) and not os.path.exists(f"/tmp/.X{number}-lock") and socket not in listening:
            return f":{number}"
    raise AssertionError("no free X display number")


class CommandLineTest(unittest.TestCase):
    def run_case(self, arguments, env_overrides, status, stdout, stderr):
        run = harness.run_program(*arguments, env=harness.program_environment(**env_overrides))
        self.assertEqual((run.returncode, run.stdout, run.stderr), (status, stdout, stderr))

    def test_help_and_version_print_on_standard_output(self):
        version = f"{PRODUCT} {RELEASE}\n"
        self.assertEqual(version, "Ruvo 0.3.0\n")
        cases = [
            (["--help"], {}, HELP),
            (["--automation", LINK, "--help"], {}, HELP),
            (["--help", "--foo"], {}, HELP),
            (["--version"], {}, version),
            ([LINK, "--version", "--help"], {}, version),
            # Neither needs a display.
            (["--help"], {"DISPLAY": None, "WAYLAND_DISPLAY": None}, HELP),
            (["--version"], {"DISPLAY": None, "WAYLAND_DISPLAY": None}, version),
        ]
        for arguments, env, stdout in cases:
            with self.subTest(arguments=arguments, env=env):
                self.run_case(arguments, env, 0, stdout, "")

    def test_refused_arguments_give_one_line_and_status_2(self):
        cases = [
            (["--foo"], unknown("--foo")),
            (["-h"], unknown("-h")),
            (["--help=1"], unknown("--help=1")),
            # GApplication's and GTK's own options are not offered.
            (["--gapplication-service"], unknown("--gapplication-service")),
            (["--display=:0", LINK], unknown("--display=:0")),
            ([LINK, "--foo", "--help"], unknown("--foo")),
            (["--", LINK], unknown("--")),
            ([LINK, "--probe", "tavi.test"],
             "ruvo : l’option « --probe » doit venir en premier. Essayez « ruvo --help ».\n"),
            (["--print-settings", "extra"], "Usage : ruvo --print-settings\n"),
        ]
        for arguments, stderr in cases:
            with self.subTest(arguments=arguments):
                self.run_case(arguments, {}, 2, "", stderr)
        self.assertEqual(harness.list_windows(), [])

    def test_without_a_display_one_line_names_it(self):
        display = free_display()
        session_display = os.environ["DISPLAY"]
        with tempfile.NamedTemporaryFile() as no_cookies:
            cases = [
                ([], {"DISPLAY": None, "WAYLAND_DISPLAY": None}, NO_DISPLAY),
                ([LINK], {"DISPLAY": "", "WAYLAND_DISPLAY": None}, NO_DISPLAY),
                (["--automation"], {"DISPLAY": None, "WAYLAND_DISPLAY": ""}, NO_DISPLAY),
                ([], {"DISPLAY": display, "WAYLAND_DISPLAY": None}, unreachable(display)),
                ([LINK], {"DISPLAY": display, "WAYLAND_DISPLAY": None}, unreachable(display)),
                ([], {"DISPLAY": None, "WAYLAND_DISPLAY": "ruvo-no-such-display", "GDK_BACKEND": None},
                 unreachable("ruvo-no-such-display")),
                ([], {"DISPLAY": display, "WAYLAND_DISPLAY": "ruvo-no-such-display", "GDK_BACKEND": None},
                 f"Ruvo ne peut pas s’ouvrir : les affichages « ruvo-no-such-display » et « {display} » "
                 "sont injoignables.\n"),
                # The session's display refuses a client without its cookie; Xlib's
                # own complaint about it must not show.
                ([LINK], {"XAUTHORITY": no_cookies.name}, unreachable(session_display)),
            ]
            for arguments, env, stderr in cases:
                with self.subTest(arguments=arguments, env=env):
                    self.run_case(arguments, env, 1, "", stderr)
        self.assertEqual(harness.list_windows(), [])

    def test_a_deep_link_opens_the_settings_window_when_no_server_is_known(self):
        with tempfile.TemporaryDirectory() as config_home:
            app = App(LINK, env=harness.program_environment(XDG_CONFIG_HOME=config_home))
            self.addCleanup(app.stop)
            window = app.wait_for_windows(1)[0]
            self.assertEqual(window.title, "Ruvo")
            self.assertTrue(app.running(), app.output())
            self.assertEqual(app.output(), "")


class ModuleReleaseTest(unittest.TestCase):
    """A copy of the program beside a stand-in module named libruvo-gui.so:
    the program looks beside itself first."""

    def run_with_module(self, variant, arguments, env_overrides=None):
        folder = tempfile.TemporaryDirectory()
        self.addCleanup(folder.cleanup)
        program = pathlib.Path(folder.name) / "ruvo"
        shutil.copy2(harness.BINARY, program)
        shutil.copy2(TEST_MODULES / f"libruvo-gui-{variant}.so", pathlib.Path(folder.name) / "libruvo-gui.so")
        return subprocess.run([str(program), *arguments], env=harness.program_environment(**(env_overrides or {})),
                              stdin=subprocess.DEVNULL, capture_output=True, text=True, timeout=30)

    def test_only_a_module_of_the_same_release_runs(self):
        unreadable = ("Ruvo ne peut pas s’ouvrir : le module des fenêtres ne donne pas de version lisible, "
                      f"le programme est de la version {RELEASE}. Réinstallez Ruvo.\n")
        cases = [
            ("old", [LINK], 1, "",
             "Ruvo ne peut pas s’ouvrir : le module des fenêtres est de la version 9.9.9, "
             f"le programme de la version {RELEASE}. Réinstallez Ruvo.\n"),
            ("unversioned", [LINK], 1, "", unreadable),
            # The same release runs, handed the arguments unchanged.
            ("current", ["--automation", LINK, "https://tavi.example/"], 0,
             f"--automation\n{LINK}\nhttps://tavi.example/\n", ""),
            # Help and version never load the module.
            ("old", ["--version"], 0, f"{PRODUCT} {RELEASE}\n", ""),
        ]
        for variant, arguments, status, stdout, stderr in cases:
            with self.subTest(variant=variant, arguments=arguments):
                run = self.run_with_module(variant, arguments)
                self.assertEqual((run.returncode, run.stdout, run.stderr), (status, stdout, stderr))

    def test_the_display_is_checked_before_the_module_loads(self):
        run = self.run_with_module("old", [LINK], {"DISPLAY": None, "WAYLAND_DISPLAY": None})
        self.assertEqual((run.returncode, run.stdout, run.stderr), (1, "", NO_DISPLAY))


if __name__ == "__main__":
    unittest.main()
