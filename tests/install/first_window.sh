#!/bin/bash
# Run inside tests/integration/run_in_session.sh: starts PROGRAM, waits for the
# first window it maps, and prints what it found, one "key=value" line each:
# instance= and class= (the window's WM_CLASS), module= (the window module
# file the process has mapped). Exit status 1 when no window comes.
set -u

if [ $# -ne 1 ]; then
    echo "usage: $0 PROGRAM" >&2
    exit 2
fi

log=$(mktemp) || exit 1
"$1" >"$log" 2>&1 &
pid=$!
cleanup() {
    kill -TERM "$pid" 2>/dev/null
    wait "$pid" 2>/dev/null
    rm -f "$log"
}
trap cleanup EXIT

window=""
# Up to 90 s: the first start of WebKit on a loaded machine is slow.
for _ in $(seq 900); do
    # wmctrl -lp: window id, desktop, process id, host, title.
    window=$(wmctrl -lp 2>/dev/null | awk -v pid="$pid" '$3 == pid { print $1; exit }')
    [ -n "$window" ] && break
    if ! kill -0 "$pid" 2>/dev/null; then
        echo "first_window: $1 ended before mapping a window:" >&2
        cat "$log" >&2
        exit 1
    fi
    sleep 0.1
done
if [ -z "$window" ]; then
    echo "first_window: no window from $1" >&2
    cat "$log" >&2
    exit 1
fi

# WM_CLASS(STRING) = "instance", "class"
xprop -id "$window" WM_CLASS | sed -n 's/^WM_CLASS(STRING) = "\(.*\)", "\(.*\)"$/instance=\1\nclass=\2/p'
# A mapping's file comes after five fields and the padding.
grep -m 1 '/libruvo-gui\.so$' "/proc/$pid/maps" | sed 's/^[^ ]* [^ ]* [^ ]* [^ ]* [^ ]* */module=/'
