#!/bin/bash
# The Debian package made by scripts/build-deb.sh: its fields and files,
# lintian, then (as root) installation with apt-get, the installed program and
# its window, and purge. The machine is left as it was found, also when a step
# fails: the package and anything its installation brought are purged on exit.
#
# Usage: check_deb.sh PACKAGE_BUILD_DIR SOURCE_DIR VERSION
set -euo pipefail
here=$(cd "$(dirname "$0")" && pwd)
source "$here/common.sh"

[ $# -eq 3 ] || { echo "usage: $0 PACKAGE_BUILD_DIR SOURCE_DIR VERSION" >&2; exit 2; }
package_dir=$1 source_dir=$2 version=$3
name=tavi-ruvo-desktop
app_id=org.tavi.ruvo.desktop
multiarch=$(dpkg-architecture -qDEB_HOST_MULTIARCH)

packages=("$package_dir"/*.deb)
[ ${#packages[@]} -eq 1 ] && [ -f "${packages[0]}" ] || fail "expected one package in $package_dir"
deb=$(readlink -f "${packages[0]}")

work=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-deb.XXXXXX")
added=""
installed_status() {
    dpkg-query -W -f='${db:Status-Status}' "$1" 2>/dev/null || true
}
cleanup() {
    local status=$?
    # Whatever this test installed goes again, dependencies included.
    local leftover=()
    for package in $name $added; do
        case "$(installed_status "$package")" in
            "" | not-installed) ;;
            *) leftover+=("$package") ;;
        esac
    done
    if ((${#leftover[@]})); then
        echo "cleanup: purging ${leftover[*]}" >&2
        DEBIAN_FRONTEND=noninteractive apt-get purge -y -qq -o DPkg::Lock::Timeout=300 "${leftover[@]}" >&2 || status=1
    fi
    rm -rf "$work"
    exit "$status"
}
trap cleanup EXIT

# Control fields.
field() { dpkg-deb -f "$deb" "$1"; }
expect_equal "$(field Package)" "$name" "Package"
expect_equal "$(field Version)" "$version" "Version"
expect_equal "$(field Architecture)" "$(dpkg --print-architecture)" "Architecture"
expect_equal "$(field Section)" net "Section"
[[ "$(field Maintainer)" =~ ^[^\<]+\ \<[^@\>]+@[^\>]+\>$ ]] || fail "Maintainer: $(field Maintainer)"
# Found by dpkg-shlibdeps from the program and its module.
depends=$(field Depends)
for library in libc6 libgtk-4-1 libwebkitgtk-6.0-4; do
    [[ ", $depends," == *", $library "* ]] || fail "Depends lacks $library: $depends"
done
# No maintainer script: the desktop, icon and manual caches follow by triggers.
control_files=$(dpkg-deb --ctrl-tarfile "$deb" | tar -t | sed 's|^\./||; /^$/d' | sort | tr '\n' ' ')
expect_equal "$control_files" "control md5sums " "control members"

# Files: everything under /usr, where the program and the desktop look.
dpkg-deb -c "$deb" | awk '{ print $NF }' | sed 's|^\./|/|' >"$work/contents"
if grep -v '^/usr/' "$work/contents"; then fail "files outside /usr"; fi
for path in /usr/bin/ruvo "/usr/lib/$multiarch/ruvo/libruvo-gui.so" \
    "/usr/share/applications/$app_id.desktop" "/usr/share/metainfo/$app_id.metainfo.xml" \
    "/usr/share/icons/hicolor/scalable/apps/$app_id.svg" "/usr/share/icons/hicolor/512x512/apps/$app_id.png" \
    /usr/share/man/man1/ruvo.1.gz "/usr/share/doc/$name/copyright" "/usr/share/doc/$name/changelog.gz"; do
    grep -qxF "$path" "$work/contents" || fail "the package lacks $path"
done

lintian_status=0
lintian --tag-display-limit 0 --display-info --fail-on error,warning "$deb" >"$work/lintian" 2>&1 || lintian_status=$?
cat "$work/lintian"
expect_equal "$lintian_status" 0 "lintian exit status (errors or warnings above)"

if [ "$(id -u)" -ne 0 ]; then
    fail "installing the package needs root"
fi
case "$(installed_status $name)" in
    "" | not-installed) ;;
    *) fail "$name is already on this machine: purge it first (apt-get purge $name)" ;;
esac

# Installation, noting what apt-get adds besides the package.
dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort >"$work/before"
install_status=0
DEBIAN_FRONTEND=noninteractive apt-get install -y -q --no-install-recommends -o DPkg::Lock::Timeout=300 "$deb" \
    >"$work/apt.log" 2>&1 || install_status=$?
dpkg-query -W -f='${db:Status-Status} ${Package}\n' | awk '$1 == "installed" { print $2 }' | sort >"$work/after"
added=$(comm -13 "$work/before" "$work/after" | grep -vx "$name" || true)
if [ -n "$added" ]; then echo "apt-get also installed: $added"; fi
[ "$install_status" -eq 0 ] || { cat "$work/apt.log" >&2; fail "apt-get install failed"; }
expect_equal "$(installed_status $name)" installed "package status after installation"

expect_equal "$(/usr/bin/ruvo --version)" "Ruvo $version" "ruvo --version"
expect_print_settings /usr/bin/ruvo "$work"
# The installed program names its module by a path the package holds.
module=$(grep -aoE "/usr/lib/[^[:space:][:cntrl:]]*/libruvo-gui\.so" /usr/bin/ruvo | head -n 1)
dpkg -L $name | grep -qxF "$module" || fail "the program looks for its module at «$module», which the package does not hold"
expect_equal "$(man -w ruvo)" /usr/share/man/man1/ruvo.1.gz "manual page found by man"
# The desktop database trigger ran: the links reach the application.
grep -q "^x-scheme-handler/tavi-ruvo=.*$app_id\.desktop" /usr/share/applications/mimeinfo.cache \
    || fail "the desktop database does not give tavi-ruvo: links to $app_id.desktop"

# The window: GTK's class is the entry's StartupWMClass, and the module is the installed one.
session=$("$source_dir/tests/integration/run_in_session.sh" "$here/first_window.sh" /usr/bin/ruvo 2>"$work/session.log") \
    || fail "no window from /usr/bin/ruvo: $(cat "$work/session.log")"
startup_class=$(desktop_value "/usr/share/applications/$app_id.desktop" StartupWMClass)
expect_equal "$(line_value "$session" instance)" "$startup_class" "WM_CLASS instance against StartupWMClass"
expect_equal "$(line_value "$session" class)" "$startup_class" "WM_CLASS class against StartupWMClass"
expect_equal "$(line_value "$session" module)" "$module" "window module loaded (session: $session)"

# Purge: nothing of the package stays.
DEBIAN_FRONTEND=noninteractive apt-get purge -y -q -o DPkg::Lock::Timeout=300 $name >"$work/apt.log" 2>&1 \
    || { cat "$work/apt.log" >&2; fail "apt-get purge failed"; }
case "$(installed_status $name)" in
    "" | not-installed) ;;
    *) fail "$name still known to dpkg after purge: $(installed_status $name)" ;;
esac
while read -r path; do
    [ -d "$path" ] || expect_absent "$path"
done <"$work/contents"
expect_absent "/usr/lib/$multiarch/ruvo"
if grep -q "tavi-ruvo" /usr/share/applications/mimeinfo.cache 2>/dev/null; then
    fail "the desktop database still names the package's entry after purge"
fi

echo "Debian package: all checks passed"
