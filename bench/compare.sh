#!/usr/bin/env bash
# Ruvo, the floor program (bench/floor.cpp) and Debian's Chromium (--app), in
# one interleaved run: time to the launcher's first paint, time to the platform
# page's first script run, memory of each program's process tree with the
# platform page open. Medians, min–max and ratios as a markdown table.
#
#   bench/compare.sh [--runs N] [--ruvo-env NAME=VALUE]... [--json FILE] ...
#
# Builds the release preset, then runs bench/compare.py in the test network
# (tests/fake_platform/test_network.sh: tavi.test is 127.0.0.1 and the test
# authority is trusted; needs root) on a private Xvfb display and session bus
# (bench/session.sh). Arguments go to compare.py (--help lists them).
# RUVO_BENCH_NO_BUILD=1 skips the build; RUVO_BENCH_CMAKE_ARGS adds configure options.
# Needs the Debian packages xvfb, dbus, python3, openssl, util-linux, chromium
# and libglib2.0-bin (gresource).
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${RUVO_BENCH_NO_BUILD:-}" != "1" ]; then
  # shellcheck disable=SC2086 # the extra options are meant to split
  cmake --preset release ${RUVO_BENCH_CMAKE_ARGS:-} >/dev/null
  cmake --build --preset release -j "$(nproc)" --target ruvo ruvo_floor
fi

exec tests/fake_platform/test_network.sh bench/session.sh python3 bench/compare.py "$@"
