#!/usr/bin/env python3
"""`ruvo --probe` against curl fetching the same discovery URL, side by side.

Runs under tests/fake_platform/test_network.sh (see bench/probe.sh): one local
HTTPS server with a test CA trusted through the system store; both programs
start fresh for every run, alternating, so machine noise falls on both.
"""

import argparse
import json
import os
import statistics
import subprocess
import sys
import time
from pathlib import Path

SOURCE = Path(__file__).resolve().parent.parent
sys.path.insert(0, str(SOURCE / "tests" / "fake_platform"))
from fake_platform import FakePlatform, require_test_network  # noqa: E402


def timed(command):
    started = time.perf_counter()
    completed = subprocess.run(command, stdout=subprocess.PIPE, stderr=subprocess.PIPE, check=False)
    return time.perf_counter() - started, completed


def main():
    parser = argparse.ArgumentParser(description=__doc__)
    parser.add_argument("--ruvo", default=str(SOURCE / "build" / "release" / "src" / "platform" / "ruvo"))
    parser.add_argument("--runs", type=int, default=200)
    parser.add_argument("--json", help="write the figures to this file")
    options = parser.parse_args()
    require_test_network()

    with FakePlatform() as platform:
        server = platform.server_url("healthy.tavi.test")
        discovery = server + "mobile/setup/"
        ruvo = [options.ruvo, "--probe", server]
        curl = ["curl", "-sS", "-o", "/dev/null", "--max-time", "10", "-H", "Accept: application/json",
                "-A", "TAVI-Ruvo-Desktop/0.1.0", discovery]
        # One warm-up each, checked.
        _, first = timed(ruvo)
        record = json.loads(first.stdout)
        if first.returncode != 0 or not record["backend_ok"]:
            sys.exit(f"ruvo --probe failed: {first.stdout!r} {first.stderr!r}")
        if timed(curl)[1].returncode != 0:
            sys.exit("curl failed")

        times = {"ruvo --probe": [], "curl": []}
        for _ in range(options.runs):
            for name, command in (("ruvo --probe", ruvo), ("curl", curl)):
                elapsed, completed = timed(command)
                if completed.returncode != 0:
                    sys.exit(f"{name} failed during the run")
                times[name].append(elapsed * 1000)

    figures = {}
    for name, samples in times.items():
        samples.sort()
        figures[name] = {"median_ms": statistics.median(samples),
                         "p90_ms": samples[int(len(samples) * 0.9) - 1], "runs": len(samples)}
    ratio = figures["ruvo --probe"]["median_ms"] / figures["curl"]["median_ms"]
    print(f"{'program':<14}{'median ms':>12}{'p90 ms':>10}")
    for name, figure in figures.items():
        print(f"{name:<14}{figure['median_ms']:>12.2f}{figure['p90_ms']:>10.2f}")
    print(f"ratio ruvo/curl (median): {ratio:.3f}")
    if options.json:
        Path(options.json).write_text(json.dumps({"figures": figures, "ratio": ratio}, indent=2) + "\n")


if __name__ == "__main__":
    main()
