#!/bin/sh
# Renders the Ruvo application icon PNGs from the hand-written SVG sources.
# Needs rsvg-convert (Debian package librsvg2-bin). The PNGs are kept in the
# repository, so building the application does not need this script.
set -eu

here=$(cd "$(dirname "$0")" && pwd)
app_id=org.tavi.ruvo.desktop
full="$here/ruvo.svg"
small="$here/ruvo-small.svg"

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "render.sh: rsvg-convert introuvable (paquet Debian librsvg2-bin)" >&2
  exit 1
fi

# Sizes up to 32 px use the simplified drawing, which stays legible there.
source_for() {
  if [ "$1" -le 32 ]; then echo "$small"; else echo "$full"; fi
}

render() { # size output
  mkdir -p "$(dirname "$2")"
  rsvg-convert --format=png --width="$1" --height="$1" --keep-aspect-ratio \
    --output="$2" "$(source_for "$1")"
}

for size in 16 24 32 48 64 128 256 512; do
  render "$size" "$here/hicolor/${size}x${size}/apps/$app_id.png"
done

render 32 "$here/32x32.png"
render 128 "$here/128x128.png"
render 256 "$here/128x128@2x.png"

mkdir -p "$here/hicolor/scalable/apps"
cp "$full" "$here/hicolor/scalable/apps/$app_id.svg"

echo "render.sh: icônes générées dans $here"
