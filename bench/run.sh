#!/usr/bin/env bash
# Builds the release preset (ruvo and ruvo_floor), then runs the start-up
# benchmark on a private Xvfb display with a private D-Bus session bus
# (bench/session.sh), and stops both afterwards. Arguments go to startup.py
# (--runs N, --json FILE, ...).
# Needs the Debian packages xvfb, dbus, python3 (and libx11-6, which GTK pulls in).
# RUVO_BENCH_NO_BUILD=1 skips the build; RUVO_BENCH_CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${RUVO_BENCH_NO_BUILD:-}" != "1" ]; then
  # shellcheck disable=SC2086 # the extra options are meant to split
  cmake --preset release ${RUVO_BENCH_CMAKE_ARGS:-} >/dev/null
  cmake --build --preset release -j "$(nproc)" --target ruvo ruvo_floor
fi

exec bench/session.sh python3 bench/startup.py "$@"
