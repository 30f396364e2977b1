#!/bin/bash
# scripts/install-user.sh in a private home: the versioned layout and its
# links, the desktop entry and the link handlers, the program finding its
# module beside itself, and version switches.
#
# Usage: check_user_install.sh SOURCE_DIR BUILD_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

[ $# -eq 3 ] || { echo "usage: $0 SOURCE_DIR BUILD_DIR VERSION" >&2; exit 2; }
source_dir=$1 build_dir=$2 version=$3
app_id=org.tavi.ruvo.desktop
installer="$source_dir/scripts/install-user.sh"

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-user-install.XXXXXX")
trap 'rm -rf "$work"' EXIT
export HOME="$work/home"
export XDG_CONFIG_HOME="$HOME/.config" XDG_DATA_HOME="$HOME/.local/share" XDG_CACHE_HOME="$HOME/.cache"
# The generic desktop: xdg-mime then keeps the user's choices in $XDG_CONFIG_HOME/mimeapps.list.
unset XDG_CURRENT_DESKTOP XDG_SESSION_DESKTOP DESKTOP_SESSION KDE_FULL_SESSION GNOME_DESKTOP_SESSION_ID
mkdir -p "$HOME"

lib="$HOME/.local/lib/ruvo"
command="$HOME/.local/bin/ruvo"
entry="$XDG_DATA_HOME/applications/$app_id.desktop"

install_user() { # arguments of install-user.sh
    bash "$installer" --build "$build_dir" "$@" >"$work/install.log" 2>&1 \
        || fail "install-user.sh $* failed: $(cat "$work/install.log")"
}
# No temporary file or link of the installer is left behind.
expect_no_leftovers() {
    local left
    left=$(find "$HOME/.local" -name '.ruvo-*')
    [ -z "$left" ] || fail "left behind: $left"
}

for scheme in tavi-ruvo tavi-team; do
    [ -z "$(xdg-mime query default "x-scheme-handler/$scheme")" ] || fail "$scheme handled before the installation"
done

# First installation: the version the program reports.
install_user
expect_file "$lib/$version/ruvo"
[ -x "$lib/$version/ruvo" ] || fail "$lib/$version/ruvo is not executable"
expect_file "$lib/$version/libruvo-gui.so"
expect_link "$lib/current" "$version"
expect_absent "$lib/previous"
expect_link "$command" "$lib/current/ruvo"
expect_equal "$(readlink -f "$command")" "$lib/$version/ruvo" "program the command runs"
expect_equal "$("$command" --version)" "Ruvo $version" "ruvo --version"
expect_print_settings "$command" "$work"
expect_no_leftovers

report=$(desktop-file-validate "$entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
expect_equal "$(desktop_value "$entry" Exec)" "$command %U" "Exec"
expect_icons "$XDG_DATA_HOME/icons/hicolor" "$app_id"
expect_file "$XDG_DATA_HOME/man/man1/ruvo.1.gz"
for scheme in tavi-ruvo tavi-team; do
    expect_equal "$(xdg-mime query default "x-scheme-handler/$scheme")" "$app_id.desktop" "handler of $scheme:"
done

# The program, started through the command's links, opens its window with the
# module of its own folder.
session=$("$source_dir/tests/integration/run_in_session.sh" "$here/first_window.sh" "$command" 2>"$work/session.log") \
    || fail "no window from $command: $(cat "$work/session.log")"
expect_equal "$(line_value "$session" module)" "$lib/$version/libruvo-gui.so" "window module loaded (session: $session)"

# A second version becomes current; the first stays as the previous one.
install_user --version-label update-2
expect_link "$lib/current" update-2
expect_link "$lib/previous" "$version"
expect_file "$lib/$version/ruvo"
expect_file "$lib/update-2/libruvo-gui.so"
expect_equal "$(readlink -f "$command")" "$lib/update-2/ruvo" "program the command runs"
expect_equal "$("$command" --version)" "Ruvo $version" "ruvo --version after the switch"
expect_no_leftovers

# A third one: the oldest folder goes.
install_user --version-label update-3
expect_link "$lib/current" update-3
expect_link "$lib/previous" update-2
expect_absent "$lib/$version"
expect_file "$lib/update-2/ruvo"
expect_equal "$(readlink -f "$command")" "$lib/update-3/ruvo" "program the command runs"

# Installing the current version again changes neither link.
install_user --version-label update-3
expect_link "$lib/current" update-3
expect_link "$lib/previous" update-2
expect_file "$lib/update-2/ruvo"
expect_no_leftovers

# Labels that are not plain folder names are refused before anything changes.
for label in current previous ../escape .hidden ''; do
    status=0
    bash "$installer" --build "$build_dir" --version-label "$label" >/dev/null 2>&1 || status=$?
    expect_equal "$status" 2 "exit status for the label «$label»"
done
expect_link "$lib/current" update-3
expect_absent "$HOME/.local/lib/escape"

# A prefix with characters the desktop entry must quote: the entry still names the command.
odd_prefix="$work/odd \"prefix\" \$x \`y\` back\\slash"
install_user --prefix "$odd_prefix"
odd_entry="$odd_prefix/share/applications/$app_id.desktop"
report=$(desktop-file-validate "$odd_entry" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
# GLib reads the entry as the desktop does: its key file parser, then the quoting of Exec.
argv0=$(/usr/bin/python3 - "$odd_entry" <<'PYTHON'
import sys
import gi
gi.require_version("GLib", "2.0")
from gi.repository import GLib
entry = GLib.KeyFile()
entry.load_from_file(sys.argv[1], GLib.KeyFileFlags.NONE)
ok, argv = GLib.shell_parse_argv(entry.get_string("Desktop Entry", "Exec"))
print(argv[0])
PYTHON
)
expect_equal "$argv0" "$odd_prefix/bin/ruvo" "program named by Exec under an odd prefix"
expect_equal "$("$argv0" --version)" "Ruvo $version" "ruvo --version under an odd prefix"

echo "per-user installation: all checks passed"
