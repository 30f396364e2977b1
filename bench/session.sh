#!/usr/bin/env bash
# Runs its arguments on a private Xvfb display (display number picked by Xvfb
# itself) with a private D-Bus session bus whose services keep their files in
# a temporary directory, then stops both and removes the directory. The exit
# status is the command's. The benchmarks' scripts (run.sh, compare.sh,
# soak.sh) run their measuring program through it.
# Needs the Debian packages xvfb and dbus (dbus-daemon).
set -euo pipefail

if [ $# -eq 0 ]; then
  echo "usage: $0 COMMAND [ARGUMENT...]" >&2
  exit 2
fi

work=$(mktemp -d /tmp/ruvo-bench.XXXXXX)
xvfb_pid=""
bus_pid=""
# shellcheck disable=SC2317 # run by the EXIT trap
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
  if mountpoint -q "$work/session/runtime/doc" 2>/dev/null; then
    fusermount3 -u "$work/session/runtime/doc" 2>/dev/null || umount -l "$work/session/runtime/doc" 2>/dev/null || true
  fi
  if [ -n "$xvfb_pid" ]; then
    kill "$xvfb_pid" 2>/dev/null || true
    wait "$xvfb_pid" 2>/dev/null || true
  fi
  rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 130' INT
trap 'exit 143' TERM

# A free display number: Xvfb picks it and writes it on a pipe. -noreset: a
# client connecting while the server resets (its last client just left) would
# be refused.
mkfifo "$work/display"
Xvfb -displayfd 3 -screen 0 1280x1024x24 -nolisten tcp -noreset 3>"$work/display" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
display_number=""
read -r display_number <"$work/display" || true
if [ -z "$display_number" ]; then
  cat "$work/xvfb.log" >&2
  echo "session: Xvfb did not start" >&2
  exit 1
fi
export DISPLAY=":$display_number"
unset WAYLAND_DISPLAY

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
bus_address=""
read -r bus_address <"$work/bus" || true
if [ -z "$bus_address" ]; then
  cat "$work/dbus.log" >&2
  echo "session: dbus-daemon did not start" >&2
  exit 1
fi
export DBUS_SESSION_BUS_ADDRESS="$bus_address"

status=0
"$@" || status=$?
exit "$status"
