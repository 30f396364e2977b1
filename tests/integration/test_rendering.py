"""The drawing path the program takes on this machine's software GL, as
RUVO_RENDERING forces it, seen from outside: on the hardware path the web
engine composites its pages on a compositor thread of the web process; on the
software path (cairo, no compositing) no such thread runs."""

import pathlib
import unittest

import harness


def descendants(pid):
    """The process ids below `pid` (the web engine's processes sit behind its sandbox launcher)."""
    children = {}
    for status in pathlib.Path("/proc").glob("[0-9]*/stat"):
        try:
            fields = status.read_text().rsplit(")", 1)[1].split()
        except OSError:
            continue
        children.setdefault(int(fields[1]), []).append(int(status.parent.name))
    found, pending = [], [pid]
    while pending:
        for child in children.get(pending.pop(), []):
            found.append(child)
            pending.append(child)
    return found


def thread_names(pid):
    names = []
    for comm in pathlib.Path(f"/proc/{pid}/task").glob("*/comm"):
        try:
            names.append(comm.read_text().strip())
        except OSError:
            pass
    return names


def compositor_threads(pid):
    return [name for child in descendants(pid) for name in thread_names(child) if "Compositor" in name]


class RenderingTest(unittest.TestCase):

    def run_with(self, value):
        desktop = harness.PrivateDesktop()
        self.addCleanup(desktop.cleanup)
        app = harness.App(env=harness.program_environment(XDG_CONFIG_HOME=desktop.config_home,
                                                          XDG_DATA_HOME=desktop.data_home,
                                                          RUVO_RENDERING=value, GSK_RENDERER=None))
        self.addCleanup(app.stop)
        window = app.wait_for_windows(1)[0]
        harness.wait_until(lambda: harness.is_shown(window.id), message="the settings window shown")
        return app

    def test_the_override_forces_each_path(self):
        hardware = self.run_with("hardware")
        self.assertTrue(harness.holds_eventually(lambda: compositor_threads(hardware.pid), 15),
                        "the hardware path composites the page")
        hardware.stop()
        software = self.run_with("software")
        # Same wait as above for the page to be drawn, then none may have appeared.
        harness.wait_until(lambda: descendants(software.pid), message="the web engine's processes")
        self.assertTrue(harness.holds_throughout(lambda: not compositor_threads(software.pid), 3.0),
                        compositor_threads(software.pid))


if __name__ == "__main__":
    unittest.main()
