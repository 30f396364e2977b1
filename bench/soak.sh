#!/usr/bin/env bash
# Soak: Ruvo on a platform page that replaces its content and title every
# 100 ms, for 10 minutes; the memory (PSS) of its process tree every 30 s and
# its growth after the first minute.
#
#   bench/soak.sh [--duration SECONDS] [--sample SECONDS] [--ruvo-env NAME=VALUE]... [--json FILE]
#
# Builds the release preset, then runs bench/soak.py in the test network
# (tests/fake_platform/test_network.sh, needs root) on a private Xvfb display
# and session bus (bench/session.sh). Arguments go to soak.py (--help lists them).
# RUVO_BENCH_NO_BUILD=1 skips the build; RUVO_BENCH_CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${RUVO_BENCH_NO_BUILD:-}" != "1" ]; then
  # shellcheck disable=SC2086 # the extra options are meant to split
  cmake --preset release ${RUVO_BENCH_CMAKE_ARGS:-} >/dev/null
  cmake --build --preset release -j "$(nproc)" --target ruvo
fi

exec tests/fake_platform/test_network.sh bench/session.sh python3 bench/soak.py "$@"
