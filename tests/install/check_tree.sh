#!/bin/bash
# `cmake --install` of a build into a temporary prefix: every installed file is
# where the desktop looks for it, valid, and of the project's version.
#
# Usage: check_tree.sh BUILD_DIR VERSION INSTALL_PREFIX LIBDIR
#   INSTALL_PREFIX, LIBDIR: the build's CMAKE_INSTALL_PREFIX and CMAKE_INSTALL_LIBDIR.
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

[ $# -eq 4 ] || { echo "usage: $0 BUILD_DIR VERSION INSTALL_PREFIX LIBDIR" >&2; exit 2; }
build_dir=$1 version=$2 install_prefix=$3 libdir=$4
app_id=org.tavi.ruvo.desktop

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-install-tree.XXXXXX")
trap 'rm -rf "$work"' EXIT
prefix="$work/prefix"
cmake --install "$build_dir" --prefix "$prefix" >/dev/null

# Program and window module, where the program looks for an installed module.
program="$prefix/bin/ruvo"
[ -x "$program" ] || fail "no program at $program"
expect_file "$prefix/$libdir/ruvo/libruvo-gui.so"
grep -qaF "$install_prefix/$libdir/ruvo/libruvo-gui.so" "$program" \
    || fail "the program does not name $install_prefix/$libdir/ruvo/libruvo-gui.so, where the module is installed"
for binary in "$program" "$prefix/$libdir/ruvo/libruvo-gui.so"; do
    if readelf -d "$binary" | grep -qE '\((RPATH|RUNPATH)\)'; then
        fail "$binary keeps a library search path"
    fi
done
expect_equal "$("$program" --version)" "Ruvo $version" "ruvo --version"
expect_print_settings "$program" "$work"
# TAVI_APP_URL names the first server of empty settings (as the manual page says).
first=$(env HOME="$work/empty-home" XDG_CONFIG_HOME="$work/empty-config" TAVI_APP_URL=https://tavi.test \
    "$program" --print-settings | /usr/bin/python3 -c 'import json, sys; print(json.load(sys.stdin)["active"])')
expect_equal "$first" "https://tavi.test/" "active server from TAVI_APP_URL"

# Desktop entry.
desktop="$prefix/share/applications/$app_id.desktop"
expect_file "$desktop"
report=$(desktop-file-validate "$desktop" 2>&1) || fail "desktop-file-validate: $report"
[ -z "$report" ] || fail "desktop-file-validate: $report"
expect_equal "$(desktop_value "$desktop" Exec)" "ruvo %U" "Exec"
expect_equal "$(desktop_value "$desktop" Icon)" "$app_id" "Icon"
# GTK names the window's class after the application id (the GUI test of the package checks it).
expect_equal "$(desktop_value "$desktop" StartupWMClass)" "$app_id" "StartupWMClass"
mime_types=$(desktop_value "$desktop" MimeType)
for scheme in tavi-ruvo tavi-team; do
    case ";$mime_types" in
        *";x-scheme-handler/$scheme;"*) ;;
        *) fail "MimeType lacks x-scheme-handler/$scheme: $mime_types" ;;
    esac
done

# AppStream metainfo: valid, of this release, naming the installed entry.
metainfo="$prefix/share/metainfo/$app_id.metainfo.xml"
expect_file "$metainfo"
report=$(appstreamcli validate --no-net "$metainfo" 2>&1) || fail "appstreamcli validate: $report"
if grep -qE '^[EW]:' <<<"$report"; then fail "appstreamcli validate: $report"; fi
/usr/bin/python3 - "$metainfo" "$version" "$app_id.desktop" <<'PYTHON' || fail "metainfo $metainfo"
import sys
import xml.etree.ElementTree as ET

root = ET.parse(sys.argv[1]).getroot()
release = root.find("releases/release")
assert release is not None and release.get("version") == sys.argv[2], "newest release is not " + sys.argv[2]
assert root.findtext("launchable[@type='desktop-id']") == sys.argv[3], "launchable"
images = [image.text for image in root.findall("screenshots/screenshot/image")]
assert images and all(url.startswith("https://") for url in images), "screenshots: %r" % images
PYTHON

expect_icons "$prefix/share/icons/hicolor" "$app_id"

# Manual page: compressed, renders without a warning, documents every option
# `ruvo --help` lists, and carries this version.
manual="$prefix/share/man/man1/ruvo.1.gz"
expect_file "$manual"
gzip -t "$manual" || fail "$manual is not gzip data"
rendered=$(MANWIDTH=80 man --warnings -E UTF-8 -l "$manual" 2>"$work/man-errors") || fail "man -l $manual failed"
[ ! -s "$work/man-errors" ] || fail "man -l $manual warns: $(cat "$work/man-errors")"
for section in NOM SYNOPSIS DESCRIPTION OPTIONS "CODE DE RETOUR" ENVIRONNEMENT FICHIERS "VOIR AUSSI"; do
    grep -qx "$section" <<<"$rendered" || fail "the manual page has no section $section"
done
options=$("$program" --help | grep -oE -- '--[a-z][a-z-]*|tavi-[a-z]+://' | sort -u)
[ -n "$options" ] || fail "ruvo --help lists no option"
while read -r option; do
    grep -qF -- "$option" <<<"$rendered" || fail "the manual page does not document $option"
done <<<"$options"
for text in TAVI_APP_URL "$app_id/desktop-settings.json" "Ruvo $version"; do
    grep -qF -- "$text" <<<"$rendered" || fail "the manual page does not mention $text"
done
[ "$(lexgrog "$manual")" = "$manual: \"ruvo - application de bureau dédiée au module Ruvo de la plateforme TAVI\"" ] \
    || fail "whatis entry: $(lexgrog "$manual")"

# Package documentation.
doc="$prefix/share/doc/tavi-ruvo-desktop"
expect_file "$doc/copyright"
expect_file "$doc/changelog.gz"
zcat "$doc/changelog.gz" >"$work/changelog"
expect_equal "$(dpkg-parsechangelog -l "$work/changelog" -S Version)" "$version" "changelog version"

echo "install tree: all checks passed"
