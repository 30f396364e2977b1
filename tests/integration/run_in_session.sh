#!/bin/bash
# Runs its arguments inside a private headless desktop: a fresh Xvfb display,
# the openbox window manager, a private session bus, and a temporary home with
# its own XDG directories. Everything started here is stopped and removed on
# exit; the exit status is the command's.
set -u

if [ $# -eq 0 ]; then
    echo "usage: $0 COMMAND [ARGUMENT...]" >&2
    exit 2
fi

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-session.XXXXXX") || exit 1
chmod 700 "$work"
xvfb_pid=""
wm_pid=""
command_pid=""

cleanup() {
    if [ -n "$command_pid" ]; then
        # The command runs in its own session and process group: stop what it
        # left behind (bus-activated services too) and let it end before its
        # directories go.
        kill -TERM -- "-$command_pid" 2>/dev/null
        wait "$command_pid" 2>/dev/null
        for _ in $(seq 100); do
            # Members left as zombies wait for their reaper, not for us.
            ps -o stat= -s "$command_pid" | grep -qv '^Z' || break
            sleep 0.05
        done
        kill -KILL -- "-$command_pid" 2>/dev/null
    fi
    [ -n "$wm_pid" ] && kill -TERM "$wm_pid" 2>/dev/null
    [ -n "$xvfb_pid" ] && kill -TERM "$xvfb_pid" 2>/dev/null
    wait 2>/dev/null
    # A file system a service mounted there (the document portal's) and did not unmount.
    while read -r _ mount_point _; do
        case "$mount_point" in
            "$work"/*) fusermount -u -z "$mount_point" 2>/dev/null || umount -l "$mount_point" 2>/dev/null ;;
        esac
    done </proc/mounts
    rm -rf "$work"
}
trap cleanup EXIT
trap 'exit 129' HUP
trap 'exit 130' INT
trap 'exit 143' TERM

fail() {
    echo "run_in_session: $*" >&2
    exit 1
}

# A private home and XDG directories.
mkdir -p "$work/home" "$work/config" "$work/data" "$work/cache" "$work/runtime"
chmod 700 "$work/runtime"
export HOME="$work/home"
export XDG_CONFIG_HOME="$work/config"
export XDG_DATA_HOME="$work/data"
export XDG_CACHE_HOME="$work/cache"
export XDG_RUNTIME_DIR="$work/runtime"
unset WAYLAND_DISPLAY DBUS_SESSION_BUS_ADDRESS SESSION_MANAGER XDG_SESSION_TYPE
export GDK_BACKEND=x11
# No accessibility bus to start or wait for.
export GTK_A11Y=none NO_AT_BRIDGE=1

# A display of our own: the server picks a free number and reports it once
# ready. It must not reset when its last client leaves: a client connecting
# during a reset is refused.
: >"$work/server-auth"
: >"$work/client-auth"
cookie=$(od -An -N16 -tx1 /dev/urandom | tr -d ' \n')
xauth -q -f "$work/server-auth" add :0 MIT-MAGIC-COOKIE-1 "$cookie" || fail "xauth failed"
mkfifo "$work/display-number"
Xvfb -displayfd 3 -screen 0 1600x1000x24 -nolisten tcp -noreset -auth "$work/server-auth" \
    3>"$work/display-number" >"$work/xvfb.log" 2>&1 &
xvfb_pid=$!
read -r display_number <"$work/display-number"
if [ -z "${display_number:-}" ]; then
    cat "$work/xvfb.log" >&2
    fail "Xvfb did not start"
fi
export DISPLAY=":$display_number"
export XAUTHORITY="$work/client-auth"
xauth -q -f "$XAUTHORITY" add "$DISPLAY" MIT-MAGIC-COOKIE-1 "$cookie" || fail "xauth failed"

# The window manager, ready once it announces itself.
openbox --sm-disable >"$work/openbox.log" 2>&1 &
wm_pid=$!
for _ in $(seq 200); do
    wmctrl -m >/dev/null 2>&1 && break
    kill -0 "$wm_pid" 2>/dev/null || break
    sleep 0.05
done
if ! wmctrl -m >/dev/null 2>&1; then
    cat "$work/openbox.log" >&2
    fail "openbox did not start"
fi

# The command, on a private session bus, in its own process group.
setsid dbus-run-session -- "$@" &
command_pid=$!
wait "$command_pid"
exit $?
