#!/usr/bin/env python3
"""Ruvo, the floor program and Chromium side by side: time to the launcher's
first paint, time to the platform page's first script run, and the memory of
each program's whole process tree with the platform page open.

Run it through bench/compare.sh, which builds the release preset and runs this
script inside tests/fake_platform/test_network.sh (tavi.test resolves to
127.0.0.1, the test authority is trusted) and bench/session.sh (private Xvfb
display, private session bus).

Programs:
- ruvo: build/release/src/platform/ruvo;
- floor: build/release/bench/ruvo_floor, the smallest WebKitGTK program
  (--url ADDRESS for the platform page);
- floor-cairo: the same program on the software path, GTK's cairo renderer
  and WebKit's compositing off (GSK_RENDERER=cairo,
  WEBKIT_DISABLE_COMPOSITING_MODE=1);
- chromium: Debian's /usr/bin/chromium --app=ADDRESS, with a fresh profile and
  --ignore-certificate-errors (it keeps its own trust store, which does not
  hold the test authority).

Scenarios, each run from fresh HOME and XDG directories:
- launcher: ruvo and the floor programs show ruvo://app/index.html; chromium shows the same
  files (extracted from ruvo_floor's compiled-in resources with `gresource`)
  over HTTP from 127.0.0.1. First paint is the first poll where the window's
  page area (below its top quarter: the application's menu bar is drawn there
  before the page) is no longer one flat colour, as in startup.py.
- platform: ruvo starts with a saved server (https://tavi.test:PORT/) and
  automatic opening, so it checks the server and opens its platform window on
  /ruvo/; the floor programs and chromium load https://tavi.test:PORT/ruvo/ directly. The
  page's first script (inline, in its head) POSTs a beacon to bench/page_server.py,
  which stamps its arrival with CLOCK_MONOTONIC: the time is launch → arrival.
  Five seconds after the arrival, memory is the sum of PSS
  (/proc/PID/smaps_rollup) over every process the program started: its
  descendants, and any that were re-parented to this script (a child
  subreaper) — WebKit's web and network processes and sandbox helpers,
  Chromium's zygotes, renderers, GPU and utility processes, crash handler.

Rounds are interleaved: each round runs every scenario once for every
program, the order of the programs rotating from one round to the next
(ruvo floor chromium, floor chromium ruvo, chromium ruvo floor, ...), so that
machine noise falls on all of them. Medians, min–max and ratios are printed as
a markdown table.

Python standard library only.
"""

from __future__ import annotations

import argparse
import json
import math
import os
import queue
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import threading
import time
from dataclasses import dataclass, field

HERE = os.path.dirname(os.path.abspath(__file__))
SOURCE = os.path.dirname(HERE)
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import startup as base  # noqa: E402  (the pixel and process helpers)

PROGRAMS = ("ruvo", "floor", "floor-cairo", "chromium")
# The floor program drawn the way Ruvo draws on software GL.
FLOOR_CAIRO = "floor-cairo"
FLOOR_CAIRO_ENVIRONMENT = ["GSK_RENDERER=cairo", "WEBKIT_DISABLE_COMPOSITING_MODE=1"]
# A second build of Ruvo (--ruvo-b), run like the first: an A/B of two builds.
RUVO_B = "ruvo-b"


def is_ruvo(program: str) -> bool:
    return program in ("ruvo", RUVO_B)


def program_path(options: argparse.Namespace, program: str) -> str:
    if program == FLOOR_CAIRO:
        return options.floor
    return getattr(options, program.replace("-", "_"))
SCENARIOS = ("launcher", "platform")
LAUNCHER_URL = "ruvo://app/index.html"
LAUNCHER_RESOURCES = "/org/tavi/ruvo/desktop/ui/"
PLATFORM_HOST = "tavi.test"
PLATFORM_PATH = "/ruvo/"
SETTINGS_DIRECTORY = "org.tavi.ruvo.desktop"
SETTINGS_FILE = "desktop-settings.json"
APPLICATION_ID = "org.tavi.ruvo.desktop"
# The software GL the machine has (Xvfb: Mesa llvmpipe), made explicit.
SOFTWARE_GL = ["LIBGL_ALWAYS_SOFTWARE=1"]
CHROMIUM_WINDOW = "980,680"


# --------------------------------------------------------------------------
# The page server


class PageServer:
    """bench/page_server.py in a child process; its events (one JSON line
    each on its output) arrive in a queue."""

    def __init__(self, launcher_dir: str | None = None, soak_ms: int = 0, max_lifetime: float = 3600.0) -> None:
        arguments = [sys.executable, os.path.join(HERE, "page_server.py"), "--max-lifetime", str(max_lifetime)]
        if launcher_dir:
            arguments += ["--launcher-dir", launcher_dir]
        if soak_ms:
            arguments += ["--soak-ms", str(soak_ms)]
        self.process = subprocess.Popen(arguments, stdin=subprocess.PIPE, stdout=subprocess.PIPE)
        line = self.process.stdout.readline()
        if not line:
            self.process.wait()
            raise RuntimeError(f"the page server did not start (exit status {self.process.returncode})")
        ports = json.loads(line)
        self.https_port: int = ports["https_port"]
        self.http_port: int | None = ports["http_port"]
        self.events: queue.Queue[dict] = queue.Queue()
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self) -> None:
        for line in self.process.stdout:
            try:
                self.events.put(json.loads(line))
            except ValueError:
                pass

    @property
    def pid(self) -> int:
        return self.process.pid

    def platform_url(self, path: str = PLATFORM_PATH) -> str:
        return f"https://{PLATFORM_HOST}:{self.https_port}{path}"

    def launcher_url(self) -> str:
        return f"http://127.0.0.1:{self.http_port}/index.html"

    def drain(self) -> list[dict]:
        drained = []
        while True:
            try:
                drained.append(self.events.get_nowait())
            except queue.Empty:
                return drained

    def next_event(self, timeout: float) -> dict | None:
        try:
            return self.events.get(timeout=max(0.0, timeout))
        except queue.Empty:
            return None

    def stop(self) -> None:
        if self.process.poll() is None:
            try:
                self.process.stdin.close()
            except OSError:
                pass
            try:
                self.process.wait(timeout=10)
            except subprocess.TimeoutExpired:
                self.process.kill()
                self.process.wait()
        self._reader.join(timeout=2)


def extract_launcher(binary: str, destination: str) -> bool:
    """The launcher's compiled-in files, as `binary` holds them (ruvo_floor
    links the application's resources), written under `destination`."""
    if shutil.which("gresource") is None:
        return False
    listing = subprocess.run(["gresource", "list", binary], capture_output=True, text=True, check=False)
    paths = [p for p in listing.stdout.split() if p.startswith(LAUNCHER_RESOURCES)]
    if listing.returncode != 0 or not paths:
        return False
    for path in paths:
        target = os.path.join(destination, path[len(LAUNCHER_RESOURCES):])
        os.makedirs(os.path.dirname(target), exist_ok=True)
        with open(target, "wb") as out:
            if subprocess.run(["gresource", "extract", binary, path], stdout=out, check=False).returncode != 0:
                return False
    return os.path.exists(os.path.join(destination, "index.html"))


# --------------------------------------------------------------------------
# Processes


def program_tree(excluded: set[int]) -> dict[int, str]:
    """Every process this script started except `excluded` (the page server)
    and their descendants: the program under test, its descendants, and those
    re-parented to us. pid -> name, with Chromium's process type."""
    tree = base.process_tree(os.getpid())
    tree.pop(os.getpid(), None)
    for pid in excluded:
        for gone in base.process_tree(pid):
            tree.pop(gone, None)
    named = {}
    for pid, name in tree.items():
        if not base._is_zombie(pid):
            named[pid] = name + _process_type(pid)
    return named


def _process_type(pid: int) -> str:
    try:
        with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
            arguments = cmdline.read().split(b"\0")
    except OSError:
        return ""
    # Chromium rewrites its command line as one string: split on spaces too.
    for argument in b" ".join(arguments).split(b" "):
        if argument.startswith(b"--type="):
            return "/" + argument[len(b"--type="):].decode(errors="replace")
    return ""


@dataclass
class Memory:
    pss_mib: float = math.nan
    rss_sum_mib: float = math.nan
    anonymous_mib: float = math.nan
    measure: str = ""
    processes: int = 0
    by_process: dict[str, float] = field(default_factory=dict)
    count_by_process: dict[str, int] = field(default_factory=dict)
    # WebKit's web processes one by one, in the order they started (pid order).
    web_processes: list[float] = field(default_factory=list)


def anonymous_kib(pid: int) -> int:
    """Anonymous memory of a process (heap, stacks, JIT...): shared with no
    other program, so unlike PSS it does not move when others start."""
    try:
        with open(f"/proc/{pid}/smaps_rollup") as rollup:
            for line in rollup:
                if line.startswith("Anonymous:"):
                    return int(line.split()[1])
    except OSError:
        pass
    return 0


def measure_memory(excluded: set[int]) -> Memory:
    memory = Memory()
    total, rss, anonymous, measures = 0, 0, 0, set()
    for pid, name in sorted(program_tree(excluded).items()):
        measured = base.resident_kib(pid)
        if measured is None:
            continue
        total += measured[0]
        rss += measured[2]
        anonymous += anonymous_kib(pid)
        measures.add(measured[1])
        memory.processes += 1
        memory.by_process[name] = memory.by_process.get(name, 0.0) + measured[0] / 1024
        memory.count_by_process[name] = memory.count_by_process.get(name, 0) + 1
        if name == "WebKitWebProces":
            memory.web_processes.append(measured[0] / 1024)
    memory.pss_mib = total / 1024
    memory.rss_sum_mib = rss / 1024
    memory.anonymous_mib = anonymous / 1024
    memory.measure = "+".join(sorted(measures))
    return memory


FOREIGN_NAMES = ("WebKit", "chromium", "ruvo")


def foreign_processes() -> list[str]:
    """Processes of the same kinds (WebKit, Chromium, Ruvo) that are not ours:
    they share library pages with the measured ones and lower their PSS."""
    ours = set(base.process_tree(os.getpid()))
    names = []
    for entry in os.listdir("/proc"):
        if not entry.isdigit() or int(entry) in ours:
            continue
        stat = base._read_stat(int(entry))
        if stat is not None and stat[1].startswith(FOREIGN_NAMES) and not base._is_zombie(int(entry)):
            names.append(stat[1])
    return sorted(names)


def gpu_flags(excluded: set[int]) -> list[str]:
    """How Chromium's GPU process was told to draw (--use-gl, --use-angle, ...)."""
    flags = set()
    for pid in program_tree(excluded):
        try:
            with open(f"/proc/{pid}/cmdline", "rb") as cmdline:
                arguments = b" ".join(cmdline.read().split(b"\0")).decode(errors="replace").split(" ")
        except OSError:
            continue
        if "--type=gpu-process" in arguments:
            flags.update(a for a in arguments if a.startswith(("--use-gl", "--use-angle", "--disable-gpu",
                                                               "--enable-unsafe-swiftshader")))
    return sorted(flags)


# Mapped files that tell which GL stack a process draws with.
GRAPHICS_MARKERS = (("libLLVM", "llvm"), ("swrast_dri", "mesa-swrast"), ("libgallium", "mesa-gallium"),
                    ("libGLX_mesa", "glx-mesa"), ("libEGL_mesa", "egl-mesa"),
                    ("swiftshader", "swiftshader"), ("libvulkan", "vulkan"), ("libGLESv2", "angle-gles"))


def graphics_libraries(excluded: set[int]) -> dict[str, list[str]]:
    """process name -> the GL-related libraries it has mapped (llvm = llvmpipe)."""
    found: dict[str, set[str]] = {}
    for pid, name in program_tree(excluded).items():
        try:
            with open(f"/proc/{pid}/maps") as maps:
                text = maps.read()
        except OSError:
            continue
        found.setdefault(name, set()).update(tag for marker, tag in GRAPHICS_MARKERS if marker in text)
    return {name: sorted(tags) for name, tags in found.items()}


def end_programs(excluded: set[int]) -> None:
    """Ends every process this script started but the page server, and
    waits for them (SIGTERM, then SIGKILL after 3 s)."""
    for _ in range(3):
        starts = {}
        for pid in program_tree(excluded):
            stat = base._read_stat(pid)
            if stat is not None:
                starts[pid] = stat[2]
        if not starts:
            return
        base._end_processes(starts, 3.0)


def wait_bus_name_free(name: str, timeout: float = 5.0) -> None:
    """Until nobody owns `name` on the session bus, so that the next start of
    a unique application is a first instance."""
    deadline = time.monotonic() + timeout
    while time.monotonic() < deadline:
        reply = subprocess.run(["dbus-send", "--session", "--print-reply", "--dest=org.freedesktop.DBus",
                                "/org/freedesktop/DBus", "org.freedesktop.DBus.NameHasOwner", f"string:{name}"],
                               capture_output=True, text=True, check=False)
        if reply.returncode != 0 or "boolean true" not in reply.stdout:
            return
        time.sleep(0.05)


# --------------------------------------------------------------------------
# One run


@dataclass
class Run:
    program: str
    scenario: str
    round: int
    ok: bool = False
    error: str = ""
    window_ms: float = math.nan
    first_paint_ms: float = math.nan
    last_change_ms: float = math.nan
    discovery_ms: float = math.nan
    page_request_ms: float = math.nan
    platform_ms: float = math.nan
    script_page_clock_ms: float = math.nan
    loaded_ms: float = math.nan
    memory: Memory = field(default_factory=Memory)
    foreign_processes: list[str] = field(default_factory=list)
    gpu_flags: list[str] = field(default_factory=list)
    graphics: dict[str, list[str]] = field(default_factory=dict)
    load_average: float = math.nan


def command_for(program: str, scenario: str, options: argparse.Namespace, server: PageServer, root: str) -> list[str]:
    if is_ruvo(program):
        return [program_path(options, program)]
    if program in ("floor", FLOOR_CAIRO):
        return [options.floor] + (["--url", server.platform_url()] if scenario == "platform" else [])
    address = server.launcher_url() if scenario == "launcher" else server.platform_url()
    return [options.chromium, f"--app={address}", "--ignore-certificate-errors", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            f"--user-data-dir={os.path.join(root, 'chromium-profile')}", "--no-sandbox",
            f"--window-size={CHROMIUM_WINDOW}", "--window-position=0,0",
            # Nothing but this machine: every other name fails to resolve.
            f"--host-resolver-rules=MAP * ~NOTFOUND, EXCLUDE 127.0.0.1, EXCLUDE {PLATFORM_HOST}"]


def write_ruvo_settings(config_home: str, server: str) -> None:
    """A saved server, active, opened automatically at start."""
    directory = os.path.join(config_home, SETTINGS_DIRECTORY)
    os.makedirs(directory, exist_ok=True)
    with open(os.path.join(directory, SETTINGS_FILE), "w", encoding="utf-8") as out:
        json.dump({"servers": [{"url": server, "label": "Test"}], "active": server, "auto_open": True}, out)


def program_environment(program: str, root: str, options: argparse.Namespace) -> dict[str, str]:
    extra = list(options.env) + (list(options.ruvo_env) if is_ruvo(program) else [])
    if program == FLOOR_CAIRO:
        extra += FLOOR_CAIRO_ENVIRONMENT
    return base._fresh_environment(root, extra)


def save_frame(path: str, pixels: bytes, width: int) -> None:
    """The page area's pixels (32-bit BGRX, as XGetImage gives them on a
    24-bit display) as a binary PPM image."""
    height = len(pixels) // (width * 4)
    rgb = bytearray(width * height * 3)
    rgb[0::3] = pixels[2::4][:width * height]
    rgb[1::3] = pixels[1::4][:width * height]
    rgb[2::3] = pixels[0::4][:width * height]
    with open(path, "wb") as out:
        out.write(f"P6 {width} {height} 255\n".encode() + bytes(rgb))


def _poll_launcher(run: Run, process: subprocess.Popen, started: float, display: base.XDisplay,
                   known: set[int], options: argparse.Namespace) -> bool:
    """Polls the page area until first paint, then `--settle` seconds more."""
    def snapshot(name: str, pixels: bytes, window: tuple[int, int, int]) -> None:
        if options.snapshots:
            save_frame(os.path.join(options.snapshots, f"{run.program}-{run.round}-{name}.ppm"), pixels, window[1])

    watch = base.watch_paint(process, display, known, started, options, time.monotonic, slow_once_settled=False,
                             on_first_paint=lambda pixels, window: snapshot("first-paint", pixels, window))
    if isinstance(watch, str):
        run.error = watch
        return False
    if watch.pixels is not None and watch.window is not None:
        snapshot("settled", watch.pixels, watch.window)
    run.window_ms = (watch.window_seen - started) * 1000
    run.first_paint_ms = (watch.first_paint - started) * 1000
    run.last_change_ms = (watch.last_change - started) * 1000
    return True


def note_request(run: Run, event: dict, started: float) -> None:
    """The first server check (GET /mobile/setup/) and page request of a run."""
    at = (event["monotonic"] - started) * 1000
    if event.get("path", "").startswith("/mobile/setup") and math.isnan(run.discovery_ms):
        run.discovery_ms = at
    elif event.get("path", "").startswith("/ruvo") and math.isnan(run.page_request_ms):
        run.page_request_ms = at


def _wait_platform(run: Run, process: subprocess.Popen, started: float, started_wall: float,
                   server: PageServer, options: argparse.Namespace) -> bool:
    """Waits for the page's first-script beacon, then `--platform-settle` s."""
    deadline = started + options.timeout
    arrival = None
    while True:
        now = time.monotonic()
        if arrival is not None and now >= arrival + options.platform_settle:
            break
        if arrival is None and now > deadline:
            run.error = "no first-script beacon before the timeout"
            return False
        if process.poll() is not None:
            run.error = f"exited with status {process.returncode}"
            return False
        limit = (arrival + options.platform_settle if arrival is not None else deadline) - now
        event = server.next_event(min(0.25, limit))
        if event is None or event.get("monotonic", 0.0) < started:
            continue
        data = event.get("data", {})
        if event.get("event") == "first-script" and arrival is None:
            arrival = event["monotonic"]
            run.platform_ms = (arrival - started) * 1000
            wall_ms = data.get("wall_ms")
            if isinstance(wall_ms, (int, float)):
                run.script_page_clock_ms = wall_ms - started_wall * 1000
        elif event.get("event") == "loaded" and math.isnan(run.loaded_ms):
            run.loaded_ms = (event["monotonic"] - started) * 1000
        elif event.get("event") == "request":
            note_request(run, event, started)
    return True


def run_once(program: str, scenario: str, round_number: int, display: base.XDisplay, server: PageServer,
             options: argparse.Namespace) -> Run:
    run = Run(program=program, scenario=scenario, round=round_number)
    root = tempfile.mkdtemp(prefix=f"ruvo-compare-{program}-")
    log_path = os.path.join(root, "output.log")
    excluded = {server.pid}
    environment = program_environment(program, root, options)
    if is_ruvo(program) and scenario == "platform":
        write_ruvo_settings(environment["XDG_CONFIG_HOME"], server.platform_url("/"))
    command = command_for(program, scenario, options, server, root)
    known = set(display.top_levels())
    base._reap_zombies()
    server.drain()
    run.load_average = os.getloadavg()[0]
    process = None
    try:
        with open(log_path, "wb") as log:
            started_wall = time.time()
            started = time.monotonic()
            process = subprocess.Popen(command, env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, cwd=environment["HOME"])
        if scenario == "launcher":
            reached = _poll_launcher(run, process, started, display, known, options)
        else:
            reached = _wait_platform(run, process, started, started_wall, server, options)
        if not reached:
            return run
        if process.poll() is not None:
            run.error = f"exited with status {process.returncode} before the memory measure"
            return run
        run.memory = measure_memory(excluded)
        run.foreign_processes = foreign_processes()
        run.gpu_flags = gpu_flags(excluded)
        run.graphics = graphics_libraries(excluded)
        run.ok = True
        return run
    finally:
        end_programs(excluded)
        if process is not None:
            base.wait_or_kill(process)
        base._reap_zombies()
        if is_ruvo(program):
            wait_bus_name_free(APPLICATION_ID)
        if not run.ok and os.path.exists(log_path):
            with open(log_path, errors="replace") as log:
                tail = log.read()[-1500:]
            run.error += ("\n" + tail) if tail else ""
        if options.keep:
            print(f"  kept {root}", file=sys.stderr)
        else:
            shutil.rmtree(root, ignore_errors=True)


# --------------------------------------------------------------------------
# Summary


def _known(values: list[float]) -> list[float]:
    return [v for v in values if not math.isnan(v)]


def spread(values: list[float]) -> dict:
    known = _known(values)
    if not known:
        return {"median": math.nan, "min": math.nan, "max": math.nan, "n": 0}
    return {"median": statistics.median(known), "min": min(known), "max": max(known), "n": len(known)}


def summarise(runs: list[Run], programs: list[str]) -> dict:
    summary = {}
    for program in programs:
        launcher = [r for r in runs if r.program == program and r.scenario == "launcher"]
        platform = [r for r in runs if r.program == program and r.scenario == "platform"]
        good_l = [r for r in launcher if r.ok]
        good_p = [r for r in platform if r.ok]
        names = sorted({n for r in good_p for n in r.memory.by_process})
        summary[program] = {
            "launcher_runs": f"{len(good_l)}/{len(launcher)}",
            "platform_runs": f"{len(good_p)}/{len(platform)}",
            "window_ms": spread([r.window_ms for r in good_l]),
            "first_paint_ms": spread([r.first_paint_ms for r in good_l]),
            "last_change_ms": spread([r.last_change_ms for r in good_l]),
            "launcher_pss_mib": spread([r.memory.pss_mib for r in good_l]),
            "platform_ms": spread([r.platform_ms for r in good_p]),
            "discovery_ms": spread([r.discovery_ms for r in good_p]),
            "page_request_ms": spread([r.page_request_ms for r in good_p]),
            "script_page_clock_ms": spread([r.script_page_clock_ms for r in good_p]),
            "loaded_ms": spread([r.loaded_ms for r in good_p]),
            "platform_pss_mib": spread([r.memory.pss_mib for r in good_p]),
            "platform_rss_sum_mib": spread([r.memory.rss_sum_mib for r in good_p]),
            "platform_processes": spread([float(r.memory.processes) for r in good_p]),
            "platform_pss_by_process_mib": {
                n: statistics.median([r.memory.by_process.get(n, 0.0) for r in good_p]) for n in names},
            "platform_process_count_by_name": {
                n: max(r.memory.count_by_process.get(n, 0) for r in good_p) for n in names},
            "platform_web_processes_mib": [
                statistics.median(values) for values in zip(*[r.memory.web_processes for r in good_p])],
            "runs_beside_foreign_processes": sum(1 for r in good_l + good_p if r.foreign_processes),
            "foreign_processes_seen": sorted({n for r in good_l + good_p for n in r.foreign_processes}),
        }
    return summary


def _ms(s: dict) -> str:
    if not s["n"]:
        return "n/a"
    return f"{s['median']:.0f} ms ({s['min']:.0f}–{s['max']:.0f})"


def _mib(s: dict) -> str:
    if not s["n"]:
        return "n/a"
    return f"{s['median']:.1f} MiB ({s['min']:.1f}–{s['max']:.1f})"


def _ratio(a: dict, b: dict) -> str:
    if not a["n"] or not b["n"] or not b["median"]:
        return "n/a"
    return f"{a['median'] / b['median']:.2f}×"


def markdown_table(summary: dict, programs: list[str]) -> str:
    columns = [("launcher paint, median (min–max)", "first_paint_ms", _ms),
               ("platform page first script, median (min–max)", "platform_ms", _ms),
               ("PSS, platform open, median (min–max)", "platform_pss_mib", _mib)]
    lines = ["| program | " + " | ".join(title for title, _, _ in columns) + " |",
             "|---|" + "---|" * len(columns)]
    for program in programs:
        s = summary[program]
        lines.append(f"| {program} | " + " | ".join(show(s[key]) for _, key, show in columns) + " |")
    for other in ("chromium", "floor", FLOOR_CAIRO, RUVO_B):
        if "ruvo" in programs and other in programs:
            lines.append(f"| ruvo/{other} | " + " | ".join(
                _ratio(summary["ruvo"][key], summary[other][key]) for _, key, _ in columns) + " |")
    return "\n".join(lines)


def details_table(summary: dict, programs: list[str]) -> str:
    columns = [("runs launcher / platform", lambda s: f"{s['launcher_runs']} / {s['platform_runs']}"),
               ("window", lambda s: _ms(s["window_ms"])),
               ("launcher last change", lambda s: _ms(s["last_change_ms"])),
               ("PSS launcher (+2 s)", lambda s: _mib(s["launcher_pss_mib"])),
               ("server check request", lambda s: _ms(s["discovery_ms"])),
               ("page request", lambda s: _ms(s["page_request_ms"])),
               ("first script, page clock", lambda s: _ms(s["script_page_clock_ms"])),
               ("platform `load` beacon", lambda s: _ms(s["loaded_ms"])),
               ("RSS sum, platform open", lambda s: _mib(s["platform_rss_sum_mib"])),
               ("processes", lambda s: "n/a" if not s["platform_processes"]["n"]
                else f"{s['platform_processes']['median']:.0f}")]
    lines = ["| program | " + " | ".join(title for title, _ in columns) + " |",
             "|---|" + "---|" * len(columns)]
    for program in programs:
        lines.append(f"| {program} | " + " | ".join(show(summary[program]) for _, show in columns) + " |")
    return "\n".join(lines)


def _without_nan(value):
    if isinstance(value, float) and math.isnan(value):
        return None
    if isinstance(value, dict):
        return {k: _without_nan(v) for k, v in value.items()}
    if isinstance(value, (list, tuple)):
        return [_without_nan(v) for v in value]
    return value


def machine_description() -> dict:
    model = "?"
    try:
        with open("/proc/cpuinfo") as cpuinfo:
            for line in cpuinfo:
                if line.startswith("model name"):
                    model = line.split(":", 1)[1].strip()
                    break
    except OSError:
        pass
    memory = "?"
    try:
        with open("/proc/meminfo") as meminfo:
            memory = f"{int(meminfo.readline().split()[1]) / 1024 / 1024:.0f} GiB"
    except (OSError, ValueError, IndexError):
        pass
    return {"nproc": os.cpu_count(), "cpu": model, "memory": memory, "kernel": os.uname().release}


def chromium_version(path: str) -> str:
    try:
        return subprocess.run([path, "--version"], capture_output=True, text=True, timeout=20,
                              check=False).stdout.strip()
    except (OSError, subprocess.TimeoutExpired):
        return "?"


# --------------------------------------------------------------------------


def main() -> int:
    build = os.path.join(SOURCE, "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--runs", type=int, default=5, help="measured runs per program and scenario (default 5)")
    parser.add_argument("--warmup", type=int, default=1, help="unmeasured rounds first (default 1)")
    parser.add_argument("--programs", default=",".join(PROGRAMS), help="comma-separated subset of "
                        + ",".join(PROGRAMS + (RUVO_B,)))
    parser.add_argument("--scenarios", default=",".join(SCENARIOS), help="comma-separated subset of "
                        + ",".join(SCENARIOS))
    parser.add_argument("--ruvo", default=os.path.join(build, "src", "platform", "ruvo"))
    parser.add_argument("--ruvo-b", default="", help="another build of ruvo, measured as the program ruvo-b "
                        "(add it to --programs) for an A/B of two builds")
    parser.add_argument("--floor", default=os.path.join(build, "bench", "ruvo_floor"))
    parser.add_argument("--chromium", default="/usr/bin/chromium")
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for every program (repeatable)")
    parser.add_argument("--ruvo-env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for ruvo only, e.g. RUVO_RENDERING=software (repeatable)")
    parser.add_argument("--no-software-gl", action="store_true",
                        help="do not set LIBGL_ALWAYS_SOFTWARE=1 (Mesa picks its driver)")
    parser.add_argument("--interval", type=float, default=5.0, help="pause between two pixel polls, ms (default 5)")
    parser.add_argument("--settle", type=float, default=2.0, help="launcher: first paint → memory, s (default 2)")
    parser.add_argument("--platform-settle", type=float, default=5.0,
                        help="platform: beacon → memory, s (default 5)")
    parser.add_argument("--page-top", type=float, default=base.DEFAULT_PAGE_TOP, metavar="FRACTION",
                        help=f"top part of the window left out of the page area (default {base.DEFAULT_PAGE_TOP})")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds a run may take to its event (60)")
    parser.add_argument("--json", metavar="FILE", help="also write every run and the summary as JSON")
    parser.add_argument("--keep", action="store_true", help="keep each run's temporary directory")
    parser.add_argument("--snapshots", metavar="DIR",
                        help="save the launcher's page area at first paint and at the memory measure (PPM)")
    options = parser.parse_args()

    programs = [p for p in options.programs.split(",") if p]
    scenarios = [s for s in options.scenarios.split(",") if s]
    if not set(programs) <= set(PROGRAMS + (RUVO_B,)) or not programs:
        parser.error(f"--programs: choose among {', '.join(PROGRAMS + (RUVO_B,))}")
    if not set(scenarios) <= set(SCENARIOS) or not scenarios:
        parser.error(f"--scenarios: choose among {', '.join(SCENARIOS)}")
    if not 1 <= options.runs <= 1000 or not 0 <= options.warmup <= 10:
        parser.error("--runs must be 1..1000 and --warmup 0..10")
    if not os.environ.get("DISPLAY"):
        parser.error("DISPLAY is not set: run through bench/compare.sh")
    if "platform" in scenarios and not os.environ.get("RUVO_TEST_CERT_DIR"):
        parser.error("RUVO_TEST_CERT_DIR is not set: run through bench/compare.sh (test_network.sh)")
    for program in programs:
        path = program_path(options, program)
        if not os.access(path, os.X_OK):
            parser.error(f"{program}: {path} is not an executable (build the release preset)")
    if options.snapshots:
        os.makedirs(options.snapshots, exist_ok=True)
    if not options.no_software_gl:
        options.env = SOFTWARE_GL + options.env

    base._become_subreaper()
    work = tempfile.mkdtemp(prefix="ruvo-compare-")
    launcher_dir = None
    if "chromium" in programs and "launcher" in scenarios:
        launcher_dir = os.path.join(work, "launcher")
        if not extract_launcher(options.floor, launcher_dir):
            print("warning: cannot extract the launcher's files from ruvo_floor (gresource, libglib2.0-bin): "
                  "chromium skips the launcher scenario", file=sys.stderr)
            launcher_dir = None
    lifetime = 600.0 + (options.runs + options.warmup) * len(programs) * len(scenarios) * (options.timeout + 15)
    server = PageServer(launcher_dir=launcher_dir, max_lifetime=lifetime)
    display = base.XDisplay(os.environ["DISPLAY"])
    machine = machine_description()
    load_before = os.getloadavg()
    date = time.strftime("%Y-%m-%d %H:%M %Z")
    print(f"{date}; {machine['nproc']} CPU(s), {machine['cpu']}, {machine['memory']}, Linux {machine['kernel']}; "
          f"environment {' '.join(options.env) or '(none)'}; ruvo also {' '.join(options.ruvo_env) or '(nothing)'}",
          file=sys.stderr)

    runs: list[Run] = []
    try:
        total_rounds = options.warmup + options.runs
        for index in range(total_rounds):
            warm = index < options.warmup
            round_number = index - options.warmup + 1
            shift = index % len(programs)
            order = programs[shift:] + programs[:shift]
            for scenario in scenarios:
                for program in order:
                    if program == "chromium" and scenario == "launcher" and launcher_dir is None:
                        continue
                    run = run_once(program, scenario, round_number, display, server, options)
                    label = "warm-up" if warm else f"run {round_number:>2}/{options.runs}"
                    if run.ok and scenario == "launcher":
                        status = (f"window {run.window_ms:5.0f} ms, first paint {run.first_paint_ms:5.0f} ms, "
                                  f"last change {run.last_change_ms:5.0f} ms, {run.memory.pss_mib:5.1f} MiB PSS")
                    elif run.ok:
                        status = (f"first script {run.platform_ms:5.0f} ms (page clock "
                                  f"{run.script_page_clock_ms:5.0f} ms), {run.memory.pss_mib:5.1f} MiB PSS "
                                  f"in {run.memory.processes} processes")
                    else:
                        status = "FAILED: " + run.error
                    print(f"{label} {scenario:<8} {program:<8} {status}  (load {run.load_average:.2f})",
                          file=sys.stderr)
                    if not warm:
                        runs.append(run)
    finally:
        display.close()
        server.stop()
        end_programs(set())
        shutil.rmtree(work, ignore_errors=True)

    load_after = os.getloadavg()
    summary = summarise(runs, programs)
    print()
    print(f"{date}, {machine['nproc']} CPU(s) {machine['cpu']}, {options.runs} runs each, "
          f"load average (1 min) {load_before[0]:.1f} before, {load_after[0]:.1f} after")
    print()
    print(markdown_table(summary, programs))
    print()
    print(details_table(summary, programs))
    print()
    print("PSS with the platform open, by process name (how many at most, median MiB):")
    for program in programs:
        parts = summary[program]["platform_pss_by_process_mib"]
        counts = summary[program]["platform_process_count_by_name"]
        print(f"  {program}: " + ", ".join(f"{k} ×{counts[k]} {v:.1f}"
                                           for k, v in sorted(parts.items(), key=lambda kv: -kv[1])))
    print("Web processes with the platform open, in the order they started (median MiB; Ruvo with automatic "
          "opening starts the platform's first, then the launcher's):")
    for program in programs:
        shares = summary[program]["platform_web_processes_mib"]
        if shares:
            print(f"  {program}: " + ", ".join(f"{v:.1f}" for v in shares))
    print("GL libraries mapped with the platform open (llvm = Mesa llvmpipe):")
    for program in programs:
        seen: dict[str, set[str]] = {}
        for run in runs:
            if run.ok and run.program == program and run.scenario == "platform":
                for name, tags in run.graphics.items():
                    seen.setdefault(name, set()).update(tags)
        print(f"  {program}: " + "; ".join(f"{n} {'+'.join(sorted(t)) or '-'}" for n, t in sorted(seen.items())))
    disturbed = {p: summary[p]["runs_beside_foreign_processes"] for p in programs}
    if any(disturbed.values()):
        print("warning: runs measured while other WebKit/Chromium/Ruvo processes ran on the machine (they share "
              "library pages and lower PSS): " + ", ".join(f"{p} {n}" for p, n in disturbed.items())
              + "; seen: " + ", ".join(sorted({n for p in programs for n in summary[p]["foreign_processes_seen"]})))
    if options.json:
        with open(options.json, "w") as out:
            json.dump(_without_nan({
                "date": date,
                "machine": machine,
                "chromium": chromium_version(options.chromium) if "chromium" in programs else None,
                "load_average_before": load_before,
                "load_average_after": load_after,
                "options": {k: v for k, v in vars(options).items() if k != "json"},
                "summary": summary,
                "runs": [dict(r.__dict__, memory=r.memory.__dict__) for r in runs],
            }), out, indent=2, default=str)
    return 0 if all(r.ok for r in runs) else 1


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
