#!/usr/bin/env bash
# Installs Ruvo for the current user, without root, from a build tree:
#
#   PREFIX/lib/ruvo/VERSION/{ruvo,libruvo-gui.so}   program and window module side by side
#   PREFIX/lib/ruvo/current  -> VERSION             switched in one rename
#   PREFIX/lib/ruvo/previous -> the version before  kept for going back by hand
#   PREFIX/bin/ruvo          -> PREFIX/lib/ruvo/current/ruvo
#   PREFIX/share/applications/org.tavi.ruvo.desktop.desktop (Exec: PREFIX/bin/ruvo)
#   PREFIX/share/icons/hicolor/…, PREFIX/share/metainfo/…, PREFIX/share/man/man1/ruvo.1.gz
#
# Older version folders than the previous one are removed. The tavi-ruvo: and
# tavi-team: links are given to Ruvo for the user when xdg-mime is installed.
#
# Usage: scripts/install-user.sh [--prefix DIR] [--build DIR] [--version-label NAME]
#   --prefix DIR          default ~/.local
#   --build DIR           a built tree (default build/release: bash scripts/start.sh,
#                         or cmake --preset release && cmake --build --preset release)
#   --version-label NAME  the version folder's name (default: what `ruvo --version` reports)
set -euo pipefail

readonly APP_ID=org.tavi.ruvo.desktop
readonly SCHEMES=(x-scheme-handler/tavi-ruvo x-scheme-handler/tavi-team)
# A version folder's name.
readonly LABEL_PATTERN='^[0-9A-Za-z][0-9A-Za-z.+~_-]*$'

source_dir=$(cd "$(dirname "$0")/.." && pwd)
prefix="${HOME:?HOME is not set}/.local"
build_dir="$source_dir/build/release"
label=""
label_given=false

usage() {
  echo "Usage: $0 [--prefix DIR] [--build DIR] [--version-label NAME]" >&2
  exit 2
}
fail() {
  echo "install-user: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --prefix) [ $# -ge 2 ] || usage; prefix=$2; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
    --version-label) [ $# -ge 2 ] || usage; label=$2; label_given=true; shift 2 ;;
    -h | --help) usage ;;
    *) echo "install-user: unknown argument: $1" >&2; usage ;;
  esac
done

# Absolute paths: the desktop entry and the command's link name them.
case "$prefix" in
  /*) ;;
  *) prefix="$PWD/$prefix" ;;
esac
prefix=${prefix%/}
case "$prefix" in
  *$'\n'* | *$'\r'* | "") fail "unusable prefix" ;;
esac
# A plain folder name, never one of the links.
check_label() {
  if ! [[ "$label" =~ $LABEL_PATTERN ]] || [ "$label" = current ] || [ "$label" = previous ]; then
    echo "install-user: unusable version label: $label" >&2
    exit 2
  fi
}
if $label_given; then check_label; fi
[ -f "$build_dir/CMakeCache.txt" ] || fail "no build in $build_dir (build it first, or name one with --build)"

staging=$(mktemp -d "${TMPDIR:-/tmp}/ruvo-install.XXXXXX")
temporaries=("$staging")
cleanup() { rm -rf "${temporaries[@]}"; }
trap cleanup EXIT

cmake --install "$build_dir" --prefix "$staging" --strip >/dev/null
program="$staging/bin/ruvo"
modules=()
while IFS= read -r -d '' found; do modules+=("$found"); done \
  < <(find "$staging" -path '*/ruvo/libruvo-gui.so' -type f -print0)
[ -x "$program" ] && [ ${#modules[@]} -eq 1 ] || fail "the build in $build_dir has no program and window module to install"

if ! $label_given; then
  # "Ruvo 0.3.0" → "0.3.0"
  label=$("$program" --version | sed -n '1s/^[^ ]* //p')
  check_label
fi

lib_dir="$prefix/lib/ruvo"
bin_dir="$prefix/bin"
share_dir="$prefix/share"
link="$bin_dir/ruvo"
if [ -e "$link" ] && [ ! -L "$link" ]; then
  fail "$link exists and is not a link made by this script: remove it first"
fi
mkdir -p "$lib_dir/$label" "$bin_dir" "$share_dir/applications"

# Replaces TARGET by SOURCE in one rename, with MODE (a running program keeps its old file).
put_file() { # source target mode
  local temporary
  temporary=$(mktemp "$(dirname "$2")/.ruvo-new.XXXXXX")
  temporaries+=("$temporary")
  cat "$1" >"$temporary"
  chmod "$3" "$temporary"
  mv -f "$temporary" "$2"
}
# Points the symbolic link NAME at TARGET in one rename (mv -T: over the link, not into its folder).
put_link() { # target name
  local temporary
  temporary="$(dirname "$2")/.ruvo-link.$$.$RANDOM"
  temporaries+=("$temporary")
  ln -sfn "$1" "$temporary"
  mv -T -f "$temporary" "$2"
}

put_file "$program" "$lib_dir/$label/ruvo" 0755
put_file "${modules[0]}" "$lib_dir/$label/libruvo-gui.so" 0644

# The switch: the version the command runs changes in one step.
before=""
if [ -L "$lib_dir/current" ]; then before=$(readlink "$lib_dir/current"); fi
put_link "$label" "$lib_dir/current"
if [ -n "$before" ] && [ "$before" != "$label" ]; then
  put_link "$before" "$lib_dir/previous"
fi
put_link "$lib_dir/current/ruvo" "$link"

# Only the current and the previous version stay.
kept_previous=""
if [ -L "$lib_dir/previous" ]; then kept_previous=$(readlink "$lib_dir/previous"); fi
for folder in "$lib_dir"/*/; do
  folder=${folder%/}
  name=${folder##*/}
  if [ -L "$folder" ] || [ "$name" = "$label" ] || [ "$name" = "$kept_previous" ]; then
    continue
  fi
  # Only version folders this script made.
  if [[ "$name" =~ $LABEL_PATTERN ]] && [ -f "$folder/ruvo" ]; then
    rm -rf -- "$folder"
  fi
done

# Desktop entry: Exec names this installation's command by its absolute path,
# quoted as the Desktop Entry rules want when it holds reserved characters.
exec_path=$link
if [[ "$exec_path" =~ [^A-Za-z0-9/._+@-] ]]; then
  quoted=$exec_path
  quoted=${quoted//\\/\\\\}
  quoted=${quoted//\"/\\\"}
  quoted=${quoted//\`/\\\`}
  quoted=${quoted//\$/\\\$}
  exec_path="\"$quoted\""
  # The file format's own escape of backslashes comes on top.
  exec_path=${exec_path//\\/\\\\}
fi
exec_path=${exec_path//%/%%}
entry="$staging/$APP_ID.desktop"
while IFS= read -r line || [ -n "$line" ]; do
  case "$line" in
    Exec=*) printf 'Exec=%s %%U\n' "$exec_path" ;;
    *) printf '%s\n' "$line" ;;
  esac
done <"$staging/share/applications/$APP_ID.desktop" >"$entry"
put_file "$entry" "$share_dir/applications/$APP_ID.desktop" 0644

# Icons, metainfo and manual page.
while IFS= read -r -d '' file; do
  relative=${file#"$staging/share/"}
  mkdir -p "$share_dir/$(dirname "$relative")"
  put_file "$file" "$share_dir/$relative" 0644
done < <(find "$staging/share/icons" "$staging/share/metainfo" "$staging/share/man" -type f -print0)

# Desktop caches and the user's link handlers, where the tools exist.
if command -v update-desktop-database >/dev/null 2>&1; then
  update-desktop-database -q "$share_dir/applications" || true
fi
if command -v gtk-update-icon-cache >/dev/null 2>&1; then
  gtk-update-icon-cache -q -t -f "$share_dir/icons/hicolor" || true
fi
if command -v xdg-mime >/dev/null 2>&1; then
  xdg-mime default "$APP_ID.desktop" "${SCHEMES[@]}" || echo "install-user: xdg-mime could not register the tavi-ruvo: and tavi-team: links" >&2
fi

echo "Ruvo $label installé : $link"
data_home=${XDG_DATA_HOME:-$HOME/.local/share}
case ":${data_home%/}:${XDG_DATA_DIRS:-/usr/local/share:/usr/share}:" in
  *":$share_dir:"* | *":$share_dir/:"*) ;;
  *) echo "install-user: $share_dir is not among the desktop's data folders: its menu will not show Ruvo" >&2 ;;
esac
case ":$PATH:" in
  *":$bin_dir:"*) ;;
  *) echo "install-user: add $bin_dir to PATH to start ruvo by name" >&2 ;;
esac
