#!/bin/sh
# Screenshots of the launcher page in each view, light and dark, at 980 x 680
# and 460 px wide, into ./screenshots/ (not committed). The real index.html,
# main.js and styles.css are shown in headless Chromium with the scripted
# bridge of tests/launcher/harness/fake-bridge.js.
# Needs Debian's chromium (and fonts-noto-color-emoji for the symbols).
set -eu

root=$(cd "$(dirname "$0")/.." && pwd)
resources="$root/src/platform/resources"
bridge="$root/tests/launcher/harness/fake-bridge.js"
out="${1:-$PWD/screenshots}"

browser=$(command -v chromium || command -v chromium-browser || true)
if [ -z "$browser" ]; then
  echo "launcher-screenshots.sh: chromium introuvable (paquet Debian chromium)" >&2
  exit 1
fi

work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT INT TERM
mkdir -p "$out"

# The files as the program serves them (the application icon comes from
# data/icons), and the page with the fake bridge loaded before its own script.
site="$work/site"
mkdir -p "$site/assets"
cp "$resources/main.js" "$resources/tokens.css" "$resources/styles.css" "$site/"
cp "$resources"/assets/*.png "$site/assets/"
cp "$root/data/icons/128x128@2x.png" "$site/assets/app-icon.png"
cp "$bridge" "$site/fake-bridge.js"
cmake -DTABLE="$root/src/core/commands/launcher_names.json" -DSCRIPT="$site/launcher-names.js" -P "$root/cmake/launcher_names.cmake"
page="$site/index.html"
sed -e 's#<script src="main.js"></script>#<script src="fake-bridge.js"></script><script src="main.js"></script>#' \
    "$resources/index.html" > "$page"

scenes=${LAUNCHER_SCENES:-"loading first-personal first-institution splash home home-checking home-degraded home-down drawer drawer-checklist"}
count=0
for scene in $scenes; do
  for theme in light dark; do
    for size in 980,680 460,820; do
      width=${size%,*}
      shot="$out/$scene-$theme-$width.png"
      dark=""
      [ "$theme" = dark ] && dark="--force-dark-mode"
      # shellcheck disable=SC2086
      "$browser" --headless --no-sandbox --disable-gpu --hide-scrollbars \
        --disable-background-networking --disable-component-update --no-first-run --disable-sync \
        --user-data-dir="$work/profile" --force-device-scale-factor=1 --force-prefers-reduced-motion \
        --allow-file-access-from-files --virtual-time-budget=3000 $dark \
        --window-size="$size" --screenshot="$shot" "file://$page?view=$scene" >/dev/null 2>&1
      [ -s "$shot" ] || { echo "launcher-screenshots.sh: échec pour $shot" >&2; exit 1; }
      count=$((count + 1))
    done
  done
done
echo "launcher-screenshots.sh: $count captures dans $out"
