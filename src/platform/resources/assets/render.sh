#!/bin/sh
# Renders the launcher's images from their hand-written SVG sources, at twice
# the size they are shown at. Needs rsvg-convert (Debian package librsvg2-bin).
# The PNGs are kept in the repository, so the build does not need this script.
set -eu

here=$(cd "$(dirname "$0")" && pwd)

if ! command -v rsvg-convert >/dev/null 2>&1; then
  echo "render.sh: rsvg-convert introuvable (paquet Debian librsvg2-bin)" >&2
  exit 1
fi

render() { # name height
  rsvg-convert --format=png --height="$2" --keep-aspect-ratio \
    --output="$here/$1.png" "$here/$1.svg"
}

render tavi-mark 96
render module-ruvo 96
render module-team 96
render module-cloud 96
render tavi-footer-logo 56
