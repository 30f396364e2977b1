#!/usr/bin/env bash
# Builds the release preset (ruvo and ruvo_floor), then runs the start-up
# benchmark on a private Xvfb display with a private D-Bus session bus, and
# stops both afterwards. Arguments go to startup.py (--runs N, --json FILE, ...).
# Needs the Debian packages xvfb, dbus, python3 (and libx11-6, which GTK pulls in).
# RUVO_BENCH_NO_BUILD=1 skips the build; RUVO_BENCH_CMAKE_ARGS adds configure options.
set -euo pipefail
cd "$(dirname "$0")/.."

if [ "${RUVO_BENCH_NO_BUILD:-}" != "1" ]; then
  # shellcheck disable=SC2086 # the extra options are meant to split
  cmake --preset release ${RUVO_BENCH_CMAKE_ARGS:-} >/dev/null
  cmake --build --preset release -j "$(nproc)" --target ruvo ruvo_floor
fi

work=$(mktemp -d /tmp/ruvo-bench.XXXXXX)
xvfb_pid=""
bus_pid=""
cleanup() {
  if [ -n "$bus_pid" ]; then
    kill "$bus_pid" 2>/dev/null || true
    wait "$bus_pid" 2>/dev/null || true
  fi
  # The document portal mounts a file system in the runtime directory; it
  # unmounts once the portal has gone with the bus.
  for _ in 1 2 3 4 5 6 7 8 9 10; do
    mountpoint -q "$work/session/runtime/doc" 2>/dev/null || break
    sleep 0.2
  done
  mountpoint -q "$work/session/runtime/doc" 2>/dev/null && fusermount3 -u "$work/session/runtime/doc" 2>/dev/null
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT TERM

# A free display number: Xvfb picks it and writes it on a pipe.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/display"
export DISPLAY=":$display_number"

# One session bus for the whole benchmark; its services (portals, accessibility
# bus) are started on demand, keep their files under $work and log to a file.
session="$work/session"
mkdir -p "$session/runtime" "$session/cache" "$session/config" "$session/data"
chmod 700 "$session/runtime"
mkfifo "$work/bus"
HOME="$session" XDG_RUNTIME_DIR="$session/runtime" XDG_CACHE_HOME="$session/cache" \
  XDG_CONFIG_HOME="$session/config" XDG_DATA_HOME="$session/data" \
  dbus-daemon --session --nofork --print-address=3 3>"$work/bus" >"$work/dbus.log" 2>&1 &
bus_pid=$!
read -r bus_address <"$work/bus"
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

python3 bench/startup.py "$@"
