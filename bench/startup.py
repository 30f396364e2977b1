#!/usr/bin/env python3
"""Start-up benchmark: time to the launcher page's first paint and resident
memory, for the application and for the floor program (bench/floor.cpp).

Run it on a private X display and D-Bus session (bench/run.sh does both):

    DISPLAY=:n DBUS_SESSION_BUS_ADDRESS=... bench/startup.py --app A --floor F

Each run starts the program in fresh temporary HOME and XDG directories, then
reads the pixels of the window's page area through Xlib (libX11 via ctypes)
every few milliseconds. The page area is the window without its top quarter
(--page-top): the application draws a menu bar above the web page as soon as
the window shows, which must not count as the page's paint.

- "blank" is a page area whose pixels are all one colour: nothing drawn yet
  (the X background) or only the toolkit's / web view's plain background;
- first paint is the first poll where the page area is no longer blank;
- settled is the first poll, after first paint, identical to the previous one
  (left unknown when the page never holds still until the memory measure);
- last change is the last poll that differed from the one before, up to the
  memory measure (the page filled in with what it asked the native side for).

Polls are every 5 ms (plus the capture, about 2 ms) until settled, every 25 ms
after.

About two seconds after first paint, memory is the sum of the proportional set
size (PSS, /proc/PID/smaps_rollup; RSS when unavailable) of the program and of
every process descended from it (web, network processes, sandbox helpers).

Python standard library only; needs libX11 (libx11-6).
"""

from __future__ import annotations

import argparse
import ctypes
import json
import math
import os
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time
from dataclasses import dataclass, field

# --------------------------------------------------------------------------
# Xlib through ctypes


class _XImage(ctypes.Structure):
    # Only the leading fields are read.
    _fields_ = [
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("xoffset", ctypes.c_int),
        ("format", ctypes.c_int),
        ("data", ctypes.POINTER(ctypes.c_char)),
        ("byte_order", ctypes.c_int),
        ("bitmap_unit", ctypes.c_int),
        ("bitmap_bit_order", ctypes.c_int),
        ("bitmap_pad", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("bytes_per_line", ctypes.c_int),
        ("bits_per_pixel", ctypes.c_int),
    ]


class _XWindowAttributes(ctypes.Structure):
    _fields_ = [
        ("x", ctypes.c_int),
        ("y", ctypes.c_int),
        ("width", ctypes.c_int),
        ("height", ctypes.c_int),
        ("border_width", ctypes.c_int),
        ("depth", ctypes.c_int),
        ("visual", ctypes.c_void_p),
        ("root", ctypes.c_ulong),
        ("class_", ctypes.c_int),
        ("bit_gravity", ctypes.c_int),
        ("win_gravity", ctypes.c_int),
        ("backing_store", ctypes.c_int),
        ("backing_planes", ctypes.c_ulong),
        ("backing_pixel", ctypes.c_ulong),
        ("save_under", ctypes.c_int),
        ("colormap", ctypes.c_ulong),
        ("map_installed", ctypes.c_int),
        ("map_state", ctypes.c_int),
        ("all_event_masks", ctypes.c_long),
        ("your_event_mask", ctypes.c_long),
        ("do_not_propagate_mask", ctypes.c_long),
        ("override_redirect", ctypes.c_int),
        ("screen", ctypes.c_void_p),
    ]


_IS_VIEWABLE = 2
_Z_PIXMAP = 2
_XA_CARDINAL = 6
_ALL_PLANES = 0xFFFFFFFF
LATE_INTERVAL_MS = 25.0
_ERROR_HANDLER = ctypes.CFUNCTYPE(ctypes.c_int, ctypes.c_void_p, ctypes.c_void_p)


class XDisplay:
    """The few Xlib calls the benchmark needs. X errors (a window that went
    away between two calls) are ignored: the call simply yields nothing."""

    def __init__(self, name: str | None) -> None:
        lib = ctypes.CDLL("libX11.so.6")
        lib.XOpenDisplay.restype = ctypes.c_void_p
        lib.XOpenDisplay.argtypes = [ctypes.c_char_p]
        lib.XDefaultRootWindow.restype = ctypes.c_ulong
        lib.XDefaultRootWindow.argtypes = [ctypes.c_void_p]
        lib.XQueryTree.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong),
            ctypes.POINTER(ctypes.POINTER(ctypes.c_ulong)), ctypes.POINTER(ctypes.c_uint)]
        lib.XGetWindowAttributes.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.POINTER(_XWindowAttributes)]
        lib.XInternAtom.restype = ctypes.c_ulong
        lib.XInternAtom.argtypes = [ctypes.c_void_p, ctypes.c_char_p, ctypes.c_int]
        lib.XGetWindowProperty.argtypes = [
            ctypes.c_void_p, ctypes.c_ulong, ctypes.c_ulong, ctypes.c_long, ctypes.c_long, ctypes.c_int,
            ctypes.c_ulong, ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_int),
            ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_ulong), ctypes.POINTER(ctypes.c_void_p)]
        lib.XGetImage.restype = ctypes.POINTER(_XImage)
        lib.XGetImage.argtypes = [ctypes.c_void_p, ctypes.c_ulong, ctypes.c_int, ctypes.c_int, ctypes.c_uint,
                                  ctypes.c_uint, ctypes.c_ulong, ctypes.c_int]
        lib.XDestroyImage.argtypes = [ctypes.POINTER(_XImage)]
        lib.XFree.argtypes = [ctypes.c_void_p]
        lib.XSync.argtypes = [ctypes.c_void_p, ctypes.c_int]
        lib.XCloseDisplay.argtypes = [ctypes.c_void_p]
        self._lib = lib
        self._handler = _ERROR_HANDLER(lambda display, event: 0)
        lib.XSetErrorHandler(self._handler)
        self._display = lib.XOpenDisplay(name.encode() if name else None)
        if not self._display:
            raise RuntimeError(f"cannot open X display {name!r}")
        self._root = lib.XDefaultRootWindow(self._display)
        self._pid_atom = lib.XInternAtom(self._display, b"_NET_WM_PID", 0)

    def close(self) -> None:
        self._lib.XCloseDisplay(self._display)

    def top_levels(self) -> list[int]:
        root, parent = ctypes.c_ulong(), ctypes.c_ulong()
        children, count = ctypes.POINTER(ctypes.c_ulong)(), ctypes.c_uint()
        if not self._lib.XQueryTree(self._display, self._root, ctypes.byref(root), ctypes.byref(parent),
                                    ctypes.byref(children), ctypes.byref(count)):
            return []
        windows = [children[i] for i in range(count.value)]
        if children:
            self._lib.XFree(children)
        return windows

    def viewable_size(self, window: int) -> tuple[int, int] | None:
        attributes = _XWindowAttributes()
        if not self._lib.XGetWindowAttributes(self._display, window, ctypes.byref(attributes)):
            return None
        if attributes.map_state != _IS_VIEWABLE:
            return None
        return attributes.width, attributes.height

    def pid_of(self, window: int) -> int | None:
        actual_type, actual_format = ctypes.c_ulong(), ctypes.c_int()
        count, remaining, data = ctypes.c_ulong(), ctypes.c_ulong(), ctypes.c_void_p()
        status = self._lib.XGetWindowProperty(
            self._display, window, self._pid_atom, 0, 1, 0, _XA_CARDINAL, ctypes.byref(actual_type),
            ctypes.byref(actual_format), ctypes.byref(count), ctypes.byref(remaining), ctypes.byref(data))
        if status != 0 or not data.value:
            return None
        try:
            if count.value < 1 or actual_format.value != 32:
                return None
            # Format-32 properties come back as C longs.
            return ctypes.cast(data, ctypes.POINTER(ctypes.c_long))[0]
        finally:
            self._lib.XFree(data)

    def pixels(self, window: int, width: int, height: int, top: int = 0) -> bytes | None:
        """The pixels of the rows from `top` down to the window's bottom."""
        if top >= height:
            return None
        image = self._lib.XGetImage(self._display, window, 0, top, width, height - top, _ALL_PLANES, _Z_PIXMAP)
        if not image:
            return None
        try:
            contents = image.contents
            return ctypes.string_at(contents.data, contents.bytes_per_line * contents.height)
        finally:
            self._lib.XDestroyImage(image)


# --------------------------------------------------------------------------
# Processes


def _read_stat(pid: int) -> tuple[int, str, int] | None:
    """(parent pid, command name, start time) of a process, None once gone."""
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            text = stat.read().decode(errors="replace")
    except OSError:
        return None
    name = text[text.index("(") + 1:text.rindex(")")]
    fields = text[text.rindex(")") + 2:].split()
    return int(fields[1]), name, int(fields[19])


def process_tree(pid: int) -> dict[int, str]:
    """The process and all its descendants: pid -> command name."""
    parents: dict[int, list[int]] = {}
    names: dict[int, str] = {}
    for entry in os.listdir("/proc"):
        if not entry.isdigit():
            continue
        stat = _read_stat(int(entry))
        if stat is None:
            continue
        parents.setdefault(stat[0], []).append(int(entry))
        names[int(entry)] = stat[1]
    if pid not in names:
        return {}
    tree, pending = {}, [pid]
    while pending:
        current = pending.pop()
        tree[current] = names.get(current, "?")
        pending.extend(parents.get(current, []))
    return tree


def _rss_kib(pid: int) -> int | None:
    try:
        with open(f"/proc/{pid}/status") as status:
            for line in status:
                if line.startswith("VmRSS:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return None


def resident_kib(pid: int) -> tuple[int, str, int] | None:
    """Proportional set size of a process in KiB (resident set size when
    smaps_rollup is unavailable), the measure used, and the resident set size."""
    rss = _rss_kib(pid)
    if rss is None:
        return None
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Pss:"):
                    return int(line.split()[1]), "pss", rss
    except OSError:
        pass
    return rss, "rss", rss


def foreign_web_processes(tree: dict[int, str]) -> int:
    """WebKit processes outside the measured tree. They share library pages
    with it and so lower its PSS: the figures are then not comparable."""
    count = 0
    for entry in os.listdir("/proc"):
        if entry.isdigit() and int(entry) not in tree:
            stat = _read_stat(int(entry))
            if stat is not None and stat[1].startswith("WebKit") and not _is_zombie(int(entry)):
                count += 1
    return count


def _become_subreaper() -> None:
    """Orphaned descendants (sandbox helpers) come back to us, so that every
    process a run started can be found and ended."""
    try:
        libc = ctypes.CDLL(None, use_errno=True)
        pr_set_child_subreaper = 36
        libc.prctl(pr_set_child_subreaper, 1, 0, 0, 0)
    except (OSError, AttributeError):
        pass


def _reap_zombies() -> None:
    while True:
        try:
            pid, _ = os.waitpid(-1, os.WNOHANG)
        except ChildProcessError:
            return
        if pid == 0:
            return


def _end_processes(pids: dict[int, int], deadline_s: float) -> None:
    """Ends the given processes (pid -> start time, so a reused pid is left
    alone): SIGTERM, then SIGKILL for those still there at the deadline."""
    def alive() -> list[int]:
        living = []
        for pid, start in pids.items():
            stat = _read_stat(pid)
            if stat is not None and stat[2] == start and not _is_zombie(pid):
                living.append(pid)
        return living

    for sig in (signal.SIGTERM, signal.SIGKILL):
        for pid in alive():
            try:
                os.kill(pid, sig)
            except ProcessLookupError:
                pass
        end = time.monotonic() + deadline_s
        while time.monotonic() < end:
            _reap_zombies()
            if not alive():
                return
            time.sleep(0.02)
    _reap_zombies()


def _is_zombie(pid: int) -> bool:
    try:
        with open(f"/proc/{pid}/stat", "rb") as stat:
            text = stat.read().decode(errors="replace")
    except OSError:
        return True
    return text[text.rindex(")") + 2:].startswith("Z")


# --------------------------------------------------------------------------
# One run


@dataclass
class RunResult:
    program: str
    ok: bool
    first_paint_ms: float = math.nan
    settled_ms: float = math.nan
    last_change_ms: float = math.nan
    window_ms: float = math.nan
    memory_mib: float = math.nan
    memory_measure: str = ""
    rss_sum_mib: float = math.nan
    foreign_web_processes: int = 0
    processes: dict[str, float] = field(default_factory=dict)
    polls: int = 0
    error: str = ""


def _fresh_environment(root: str, extra: list[str]) -> dict[str, str]:
    environment = dict(os.environ)
    for variable in ("WAYLAND_DISPLAY", "XDG_SESSION_TYPE", "XDG_CURRENT_DESKTOP", "DESKTOP_SESSION"):
        environment.pop(variable, None)
    directories = {
        "HOME": "home",
        "XDG_CONFIG_HOME": "config",
        "XDG_CACHE_HOME": "cache",
        "XDG_DATA_HOME": "data",
        "XDG_STATE_HOME": "state",
        "XDG_RUNTIME_DIR": "runtime",
    }
    for variable, name in directories.items():
        path = os.path.join(root, name)
        os.makedirs(path, mode=0o700)
        environment[variable] = path
    environment["GDK_BACKEND"] = "x11"
    for assignment in extra:
        variable, _, value = assignment.partition("=")
        environment[variable] = value
    return environment


def _is_flat(pixels: bytes) -> bool:
    """True when every pixel has the colour of the first one (4 bytes each)."""
    return pixels == pixels[:4] * (len(pixels) // 4)


def _find_window(display: XDisplay, known: set[int], pids: set[int]) -> tuple[int, int, int] | None:
    """The program's largest viewable top-level window, by _NET_WM_PID; a new
    viewable window of no known process otherwise."""
    best = None
    for window in display.top_levels():
        if window in known:
            continue
        size = display.viewable_size(window)
        if size is None or size[0] < 64 or size[1] < 64:
            continue
        owner = display.pid_of(window)
        if owner is not None and owner not in pids:
            continue
        if best is None or size[0] * size[1] > best[1] * best[2]:
            best = (window, size[0], size[1])
    return best


DEFAULT_PAGE_TOP = 0.25


def page_area_pixels(display: XDisplay, window: tuple[int, int, int], page_top: float) -> bytes | None:
    """The pixels of a window below its top `page_top` fraction: the web page's
    area, whatever a menu bar or title bar draws above it."""
    identifier, width, height = window
    return display.pixels(identifier, width, height, top=int(height * page_top))


@dataclass
class PaintWatch:
    """What the polls of a window's page area saw, as times of `clock`."""
    window_seen: float | None = None
    first_paint: float | None = None
    # First poll after first paint identical to the one before.
    settled: float | None = None
    last_change: float = 0.0
    polls: int = 0
    pixels: bytes | None = None
    window: tuple[int, int, int] | None = None


def watch_paint(process: subprocess.Popen, display: XDisplay, known: set[int], started: float,
                options: argparse.Namespace, clock, slow_once_settled: bool,
                on_first_paint=None) -> PaintWatch | str:
    """Polls the program's page area until first paint, then `options.settle`
    seconds more; the watch, or why it stopped. Polls slow down to
    LATE_INTERVAL_MS once the page has settled (or, without
    `slow_once_settled`, once it has painted)."""
    deadline = started + options.timeout
    watch = PaintWatch()
    previous: bytes | None = None
    window = None
    while True:
        now = clock()
        if watch.first_paint is not None and now >= watch.first_paint + options.settle:
            return watch
        if now > deadline:
            return "no first paint before the timeout" if window else "no window before the timeout"
        if process.poll() is not None:
            return f"exited with status {process.returncode}"
        if window is None:
            window = _find_window(display, known, {process.pid})
        pixels = page_area_pixels(display, window, options.page_top) if window else None
        stamp = clock()
        watch.polls += 1
        if pixels is None:
            window = None
        else:
            if watch.window_seen is None:
                watch.window_seen = stamp
            if watch.first_paint is None:
                if not _is_flat(pixels):
                    watch.first_paint = watch.last_change = stamp
                    if on_first_paint is not None:
                        on_first_paint(pixels, window)
            elif pixels == previous:
                if watch.settled is None:
                    watch.settled = stamp
            else:
                watch.last_change = stamp
            previous = watch.pixels = pixels
        watch.window = window
        slow = watch.settled is not None if slow_once_settled else watch.first_paint is not None
        time.sleep((max(options.interval, LATE_INTERVAL_MS) if slow else options.interval) / 1000)


def wait_or_kill(process: subprocess.Popen) -> None:
    """Waits a little for a program asked to end, then kills it."""
    try:
        process.wait(timeout=5)
    except subprocess.TimeoutExpired:
        process.kill()
        process.wait()


def run_once(name: str, command: list[str], display: XDisplay, options: argparse.Namespace) -> RunResult:
    result = RunResult(program=name, ok=False)
    root = tempfile.mkdtemp(prefix=f"ruvo-bench-{name}-")
    log_path = os.path.join(root, "output.log")
    known = set(display.top_levels())
    environment = _fresh_environment(root, options.env)
    tree: dict[int, str] = {}
    starts: dict[int, int] = {}
    process = None
    try:
        with open(log_path, "wb") as log:
            started = time.perf_counter()
            process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, cwd=environment["HOME"])
        watch = watch_paint(process, display, known, started, options, time.perf_counter, slow_once_settled=True)
        if isinstance(watch, str):
            result.error = watch
            return result
        result.polls = watch.polls
        if watch.settled is not None:
            result.settled_ms = (watch.settled - started) * 1000
        result.first_paint_ms = (watch.first_paint - started) * 1000
        result.last_change_ms = (watch.last_change - started) * 1000
        result.window_ms = (watch.window_seen - started) * 1000
        if process.poll() is not None:
            result.error = f"exited with status {process.returncode} after first paint"
            return result

        tree = process_tree(process.pid)
        total_kib, rss_kib, measures = 0, 0, set()
        for pid, command_name in tree.items():
            measured = resident_kib(pid)
            if measured is None:
                continue
            total_kib += measured[0]
            rss_kib += measured[2]
            measures.add(measured[1])
            result.processes[command_name] = result.processes.get(command_name, 0.0) + measured[0] / 1024
        result.memory_mib = total_kib / 1024
        result.memory_measure = "+".join(sorted(measures))
        result.rss_sum_mib = rss_kib / 1024
        result.foreign_web_processes = foreign_web_processes(tree)
        result.ok = True
        return result
    finally:
        if process is not None:
            if not tree:
                tree = process_tree(process.pid)
            for pid in tree:
                stat = _read_stat(pid)
                if stat is not None:
                    starts[pid] = stat[2]
            _end_processes(starts, 3.0)
            wait_or_kill(process)
            # Anything the program left behind (re-parented to us) goes too.
            leftovers = {}
            for pid in process_tree(os.getpid()):
                stat = _read_stat(pid) if pid != os.getpid() else None
                if stat is not None:
                    leftovers[pid] = stat[2]
            _end_processes(leftovers, 3.0)
        if not result.ok and os.path.exists(log_path):
            with open(log_path, errors="replace") as log:
                tail = log.read()[-2000:]
            result.error += "\n" + tail if tail else ""
        if options.keep:
            print(f"  kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


# --------------------------------------------------------------------------
# Summary


def _median(values: list[float]) -> float:
    known = [v for v in values if not math.isnan(v)]
    return statistics.median(known) if known else math.nan


def percentile(values: list[float], fraction: float) -> float:
    """Nearest-rank percentile."""
    ordered = sorted(values)
    if not ordered:
        return math.nan
    rank = max(1, math.ceil(fraction * len(ordered)))
    return ordered[rank - 1]


def summarise(results: list[RunResult]) -> dict:
    good = [r for r in results if r.ok]
    names = sorted({name for r in good for name in r.processes})
    quiet = [r.memory_mib for r in good if not r.foreign_web_processes]
    return {
        "runs": len(results),
        "successful_runs": len(good),
        "first_paint_ms": {
            "median": _median([r.first_paint_ms for r in good]),
            "p90": percentile([r.first_paint_ms for r in good], 0.9),
            "min": min((r.first_paint_ms for r in good), default=math.nan),
            "max": max((r.first_paint_ms for r in good), default=math.nan),
        },
        "window_ms_median": _median([r.window_ms for r in good]),
        "settled_ms_median": _median([r.settled_ms for r in good]),
        "last_change_ms_median": _median([r.last_change_ms for r in good]),
        "memory_mib": {
            "median": _median([r.memory_mib for r in good]),
            "p90": percentile([r.memory_mib for r in good], 0.9),
            "measure": "+".join(sorted({r.memory_measure for r in good})),
        },
        "quiet_pss_mib_median": _median(quiet),
        "quiet_runs": len(quiet),
        "rss_sum_mib_median": _median([r.rss_sum_mib for r in good]),
        "runs_beside_other_web_processes": sum(1 for r in good if r.foreign_web_processes),
        "memory_by_process_mib_median": {
            name: _median([r.processes.get(name, 0.0) for r in good]) for name in names
        },
        "polls_median": _median([float(r.polls) for r in good]),
    }


# Columns of the table: title, unit line, how to read the figure from a summary.
COLUMNS = [
    ("window", "median ms", lambda s: s["window_ms_median"]),
    ("first paint", "median ms", lambda s: s["first_paint_ms"]["median"]),
    ("p90", "ms", lambda s: s["first_paint_ms"]["p90"]),
    ("settled", "median ms", lambda s: s["settled_ms_median"]),
    ("last change", "median ms", lambda s: s["last_change_ms_median"]),
    ("memory PSS", "median MiB", lambda s: s["memory_mib"]["median"]),
    ("RSS sum", "median MiB", lambda s: s["rss_sum_mib_median"]),
]


def _cell(value: float, decimals: int) -> str:
    return "n/a" if math.isnan(value) else f"{value:.{decimals}f}"


def print_table(summaries: dict[str, dict], order: list[str]) -> None:
    width = 13
    print(f"{'program':<12}{'runs':>7}" + "".join(f"{title:>{width}}" for title, _, _ in COLUMNS))
    print(f"{'':<12}{'':>7}" + "".join(f"{unit:>{width}}" for _, unit, _ in COLUMNS))
    for name in order:
        s = summaries[name]
        runs = f"{s['successful_runs']}/{s['runs']}"
        print(f"{name:<12}{runs:>7}" + "".join(
            f"{_cell(read(s), 1 if 'MiB' in unit else 0):>{width}}" for _, unit, read in COLUMNS))
    if len(order) == 2:
        a, b = (summaries[n] for n in order)

        def ratio(x: float, y: float) -> str:
            return f"{x / y:.2f}x" if y and not math.isnan(x) and not math.isnan(y) else "n/a"

        print(f"{order[0] + '/' + order[1]:<19}" + "".join(f"{ratio(read(a), read(b)):>{width}}"
                                                          for _, _, read in COLUMNS))
    print()
    print("memory by process (median MiB, " + summaries[order[0]]["memory_mib"]["measure"] + "):")
    for name in order:
        parts = summaries[name]["memory_by_process_mib_median"]
        print(f"  {name:<10}" + ", ".join(f"{k} {v:.1f}" for k, v in sorted(parts.items(), key=lambda kv: -kv[1])))
    disturbed = sum(summaries[name]["runs_beside_other_web_processes"] for name in order)
    if disturbed:
        print(f"warning: {disturbed} run(s) measured while WebKit processes of another program were running; "
              "they share library pages and lower PSS (RSS sum is unaffected).")
        for name in order:
            s = summaries[name]
            print(f"  {name}: median PSS of the {s['quiet_runs']} run(s) without them: "
                  f"{_cell(s['quiet_pss_mib_median'], 1)} MiB")


# --------------------------------------------------------------------------


def _without_nan(value):
    """JSON has no NaN: unknown figures are written as null."""
    if isinstance(value, float) and math.isnan(value):
        return None
    if isinstance(value, dict):
        return {k: _without_nan(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_without_nan(v) for v in value]
    return value


def main() -> int:
    here = os.path.dirname(os.path.abspath(__file__))
    build = os.path.join(os.path.dirname(here), "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=15, help="measured runs per program (default 15)")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured runs per program first (default 1)")
    parser.add_argument("--app", default=os.path.join(build, "src", "platform", "ruvo"))
    parser.add_argument("--floor", default=os.path.join(build, "bench", "ruvo_floor"))
    parser.add_argument("--interval", type=float, default=5.0, help="pause between two polls, ms (default 5)")
    parser.add_argument("--settle", type=float, default=2.0, help="seconds from first paint to memory (default 2)")
    parser.add_argument("--page-top", type=float, default=DEFAULT_PAGE_TOP, metavar="FRACTION",
                        help="part of the window's height, from the top, left out of the page area "
                             f"(menu bar; default {DEFAULT_PAGE_TOP})")
    parser.add_argument("--timeout", type=float, default=30.0, help="seconds a run may take (default 30)")
    parser.add_argument("--json", metavar="FILE", help="also write every run and the summary as JSON")
    parser.add_argument("--keep", action="store_true", help="keep each run's temporary directory")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for both programs (repeatable)")
    options = parser.parse_args()

    if not os.environ.get("DISPLAY"):
        parser.error("DISPLAY is not set: run under a private Xvfb (bench/run.sh)")
    if not os.environ.get("DBUS_SESSION_BUS_ADDRESS"):
        print("warning: no D-Bus session (run under dbus-run-session, bench/run.sh does)", file=sys.stderr)
    programs = {"ruvo": [options.app], "floor": [options.floor]}
    for name, command in programs.items():
        if not os.access(command[0], os.X_OK):
            parser.error(f"{name}: {command[0]} is not an executable (build the release preset)")

    _become_subreaper()
    load_before = os.getloadavg()
    display = XDisplay(os.environ["DISPLAY"])
    results: list[RunResult] = []
    try:
        for index in range(options.warmup):
            for name in ("ruvo", "floor"):
                warm = run_once(name, programs[name], display, options)
                print(f"warm-up {name}: " + (f"{warm.first_paint_ms:.0f} ms" if warm.ok else warm.error),
                      file=sys.stderr)
        for index in range(options.runs):
            order = ("ruvo", "floor") if index % 2 == 0 else ("floor", "ruvo")
            for name in order:
                run = run_once(name, programs[name], display, options)
                results.append(run)
                status = (f"window {run.window_ms:5.0f} ms, first paint {run.first_paint_ms:5.0f} ms, "
                          f"settled {run.settled_ms:5.0f} ms, last change {run.last_change_ms:5.0f} ms, "
                          f"{run.memory_mib:5.1f} MiB PSS" if run.ok else "FAILED: " + run.error)
                print(f"run {index + 1:>2}/{options.runs} {name:<6} {status}", file=sys.stderr)
    finally:
        display.close()

    order = ["ruvo", "floor"]
    summaries = {name: summarise([r for r in results if r.program == name]) for name in order}
    load_after = os.getloadavg()
    print()
    print_table(summaries, order)
    print(f"load average (1 min) before {load_before[0]:.2f}, after {load_after[0]:.2f}, "
          f"on {os.cpu_count()} CPU(s); the other programs running disturb the figures.")
    if options.json:
        with open(options.json, "w") as out:
            json.dump(_without_nan({
                "date": time.strftime("%Y-%m-%dT%H:%M:%S%z"),
                "machine": {"cpus": os.cpu_count(), "kernel": os.uname().release,
                            "load_average_before": load_before, "load_average_after": load_after},
                "options": {k: v for k, v in vars(options).items() if k != "json"},
                "summary": summaries,
                "runs": [r.__dict__ for r in results],
            }), out, indent=2, default=str)
    return 0 if all(summaries[name]["successful_runs"] > 0 for name in order) else 1


if __name__ == "__main__":
    sys.exit(main())
