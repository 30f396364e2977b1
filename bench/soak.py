#!/usr/bin/env python3
"""Soak: Ruvo on a platform page that never stops changing, and the memory of
its process tree over time.

Run it through bench/soak.sh (test network, private display and session bus,
as bench/compare.sh). Ruvo starts with a saved server and automatic opening,
as in compare.py's platform scenario, but bench/page_server.py serves the
soak page on /ruvo/: every --update-ms milliseconds (100) its script replaces
the page's content (60 new paragraphs) and document.title (with a changing
"(N)" unread count, which the application reads). Every 10 s the page reports
its count of updates, so a page that stopped (or was throttled) shows.

From the page's first script run, the proportional set size (PSS,
/proc/PID/smaps_rollup) of every process of the program (the application,
its WebKit processes, sandbox helpers) is summed every --sample seconds (30)
for --duration seconds (600). Growth is given relative to the sample at
--baseline seconds (60), once start-up has settled.

Python standard library only.
"""

from __future__ import annotations

import argparse
import json
import math
import os
import shutil
import signal
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
sys.dont_write_bytecode = True  # no __pycache__ in the source tree
sys.path.insert(0, HERE)
import compare  # noqa: E402
import startup as base  # noqa: E402

GROUPS = (("UI", ("ruvo",)), ("web", ("WebKitWebProces",)), ("network", ("WebKitNetworkP",)))


def grouped(by_process: dict[str, float]) -> dict[str, float]:
    groups = {name: 0.0 for name, _ in GROUPS}
    groups["other"] = 0.0
    for process, mib in by_process.items():
        for name, prefixes in GROUPS:
            if process.startswith(prefixes):
                groups[name] += mib
                break
        else:
            groups["other"] += mib
    return groups


def slope_mib_per_minute(points: list[tuple[float, float]]) -> float:
    """Least-squares slope of (seconds, MiB) points, in MiB per minute."""
    if len(points) < 2:
        return math.nan
    mean_t = sum(t for t, _ in points) / len(points)
    mean_m = sum(m for _, m in points) / len(points)
    den = sum((t - mean_t) ** 2 for t, _ in points)
    if not den:
        return math.nan
    return sum((t - mean_t) * (m - mean_m) for t, m in points) / den * 60


def main() -> int:
    build = os.path.join(compare.SOURCE, "build", "release")
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--duration", type=float, default=600.0, help="seconds of soak (default 600)")
    parser.add_argument("--sample", type=float, default=30.0, help="seconds between two samples (default 30)")
    parser.add_argument("--baseline", type=float, default=60.0,
                        help="the sample growth is measured from, seconds (default 60)")
    parser.add_argument("--update-ms", type=int, default=100, help="the page's update period, ms (default 100)")
    parser.add_argument("--ruvo", default=os.path.join(build, "src", "platform", "ruvo"))
    parser.add_argument("--env", action="append", default=[], metavar="NAME=VALUE",
                        help="extra environment for ruvo (repeatable)")
    parser.add_argument("--ruvo-env", action="append", default=[], metavar="NAME=VALUE",
                        help="the same as --env (as in compare.py), e.g. RUVO_RENDERING=software")
    parser.add_argument("--no-software-gl", action="store_true", help="do not set LIBGL_ALWAYS_SOFTWARE=1")
    parser.add_argument("--timeout", type=float, default=60.0, help="seconds to the page's first script (60)")
    parser.add_argument("--json", metavar="FILE", help="also write the samples as JSON")
    options = parser.parse_args()
    if not 1 <= options.duration <= 24 * 3600 or not 1 <= options.sample <= options.duration:
        parser.error("--duration must be 1..86400 s and --sample 1..duration")
    if not os.environ.get("DISPLAY") or not os.environ.get("RUVO_TEST_CERT_DIR"):
        parser.error("run through bench/soak.sh (DISPLAY or RUVO_TEST_CERT_DIR is not set)")
    if not os.access(options.ruvo, os.X_OK):
        parser.error(f"{options.ruvo} is not an executable (build the release preset)")
    extra = ([] if options.no_software_gl else list(compare.SOFTWARE_GL)) + options.env + options.ruvo_env

    base._become_subreaper()
    server = compare.PageServer(soak_ms=options.update_ms, max_lifetime=options.duration + options.timeout + 300)
    excluded = {server.pid}
    root = tempfile.mkdtemp(prefix="ruvo-soak-")
    environment = base._fresh_environment(root, extra)
    compare.write_ruvo_settings(environment["XDG_CONFIG_HOME"], server.platform_url("/"))
    machine = compare.machine_description()
    date = time.strftime("%Y-%m-%d %H:%M %Z")
    print(f"{date}; {machine['nproc']} CPU(s), {machine['cpu']}; environment {' '.join(extra) or '(none)'}; "
          f"page update every {options.update_ms} ms, {options.duration:.0f} s, a sample every "
          f"{options.sample:.0f} s", file=sys.stderr)

    samples: list[dict] = []
    ticks: list[tuple[float, int]] = []
    status = 1
    log_path = os.path.join(root, "output.log")
    process = None
    try:
        with open(log_path, "wb") as log:
            started = time.monotonic()
            process = subprocess.Popen([options.ruvo], env=environment, stdin=subprocess.DEVNULL, stdout=log,
                                       stderr=subprocess.STDOUT, cwd=environment["HOME"])
        origin = None
        phases: dict[str, float] = {}
        while origin is None:
            if time.monotonic() > started + options.timeout:
                raise RuntimeError("no first-script beacon before the timeout")
            if process.poll() is not None:
                raise RuntimeError(f"ruvo exited with status {process.returncode}")
            event = server.next_event(0.25)
            if event and event.get("event") == "first-script" and event["monotonic"] >= started:
                origin = event["monotonic"]
            elif event and event.get("event") == "request":
                phases.setdefault(event.get("path", "?"), (event["monotonic"] - started) * 1000)
        print(f"start: " + ", ".join(f"GET {path} at {ms:.0f} ms" for path, ms in phases.items())
              + f", page's first script at {(origin - started) * 1000:.0f} ms", file=sys.stderr)

        count = int(options.duration // options.sample)
        for index in range(1, count + 1):
            due = origin + index * options.sample
            while True:
                now = time.monotonic()
                if now >= due:
                    break
                event = server.next_event(min(1.0, due - now))
                if event and event.get("event") == "tick":
                    ticks.append((event["monotonic"] - origin, int(event.get("data", {}).get("count", 0))))
            if process.poll() is not None:
                raise RuntimeError(f"ruvo exited with status {process.returncode} after "
                                   f"{time.monotonic() - origin:.0f} s")
            memory = compare.measure_memory(excluded)
            sample = {"t": index * options.sample, "pss_mib": memory.pss_mib, "rss_sum_mib": memory.rss_sum_mib,
                      "anonymous_mib": memory.anonymous_mib, "processes": memory.processes,
                      "groups": grouped(memory.by_process), "updates": ticks[-1][1] if ticks else 0,
                      "load": os.getloadavg()[0], "foreign": compare.foreign_processes()}
            samples.append(sample)
            g = sample["groups"]
            print(f"t {sample['t']:5.0f} s  PSS {memory.pss_mib:6.1f} MiB (UI {g['UI']:.1f}, web {g['web']:.1f}, "
                  f"network {g['network']:.1f}, other {g['other']:.1f}), RSS sum {memory.rss_sum_mib:.1f}, "
                  f"anonymous {memory.anonymous_mib:.1f} MiB, {memory.processes} processes, "
                  f"{sample['updates']} updates, load {sample['load']:.2f}, "
                  f"{len(sample['foreign'])} foreign processes", file=sys.stderr)
        status = 0
    except RuntimeError as error:
        print(f"soak stopped: {error}", file=sys.stderr)
        with open(log_path, errors="replace") as log:
            print(log.read()[-1500:], file=sys.stderr)
    finally:
        compare.end_programs(excluded)
        if process is not None:
            base.wait_or_kill(process)
        server.stop()
        compare.end_programs(set())
        shutil.rmtree(root, ignore_errors=True)

    if not samples:
        return 1
    baseline = min(samples, key=lambda s: abs(s["t"] - options.baseline))
    print()
    print(f"{date}, {machine['nproc']} CPU(s) {machine['cpu']}; ruvo on a page changing its content and title "
          f"every {options.update_ms} ms; growth relative to t = {baseline['t']:.0f} s")
    print()
    print("| t (s) | PSS tree (MiB) | growth | RSS sum | growth | anonymous | growth | UI PSS | web PSS | "
          "network PSS | page updates | other WebKit/ruvo processes |")
    print("|---|---|---|---|---|---|---|---|---|---|---|---|")

    def change(key: str, sample: dict) -> str:
        growth = sample[key] - baseline[key]
        return f"{growth:+.1f} ({growth / baseline[key] * 100:+.1f} %)"

    for sample in samples:
        g, b = sample["groups"], baseline["groups"]
        print(f"| {sample['t']:.0f} | {sample['pss_mib']:.1f} | {change('pss_mib', sample)} | "
              f"{sample['rss_sum_mib']:.1f} | {change('rss_sum_mib', sample)} | {sample['anonymous_mib']:.1f} | "
              f"{change('anonymous_mib', sample)} | {g['UI']:.1f} ({g['UI'] - b['UI']:+.1f}) | "
              f"{g['web']:.1f} ({g['web'] - b['web']:+.1f}) | {g['network']:.1f} ({g['network'] - b['network']:+.1f}) "
              f"| {sample['updates']} | {len(sample['foreign'])} |")
    last = samples[-1]
    expected = int(last["t"] * 1000 / options.update_ms)
    print()
    for key, title in (("pss_mib", "PSS"), ("rss_sum_mib", "RSS sum"), ("anonymous_mib", "anonymous")):
        after = [(s["t"], s[key]) for s in samples if s["t"] >= baseline["t"]]
        print(f"{title}: from t = {baseline['t']:.0f} s to {last['t']:.0f} s {last[key] - baseline[key]:+.1f} MiB, "
              f"slope {slope_mib_per_minute(after):+.2f} MiB/min")
    print(f"the page made {last['updates']} updates by its last report (about {expected} expected at "
          f"t = {last['t']:.0f} s)")
    if any(s["foreign"] for s in samples):
        print("warning: WebKit/ruvo processes of other programs ran during some samples: they share library "
              "pages and lower PSS (RSS sum and anonymous memory are not affected)")
    if options.json:
        with open(options.json, "w") as out:
            json.dump({"date": date, "machine": machine, "options": vars(options), "samples": samples,
                       "ticks": ticks, "baseline_t": baseline["t"]}, out, indent=2)
    return status


if __name__ == "__main__":
    signal.signal(signal.SIGTERM, lambda *_: sys.exit(143))
    sys.exit(main())
