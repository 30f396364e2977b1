#!/usr/bin/env bash
# Installs what building, running and testing Ruvo needs on Debian 12, only
# when something is missing. Run as root (or with sudo available).
set -euo pipefail

packages=(
  build-essential cmake ninja-build pkg-config clang libclang-rt-14-dev
  libgtk-4-dev libwebkitgtk-6.0-dev libcurl4-openssl-dev nlohmann-json3-dev
  libsodium-dev libicu-dev libarchive-dev
  libgtest-dev libgmock-dev googletest libbenchmark-dev
  xvfb xauth dbus dbus-daemon dbus-bin openssl minisign desktop-file-utils appstream
  python3 python3-gi openbox wmctrl xdotool x11-utils webkit2gtk-driver imagemagick procps fuse3 curl util-linux
  dpkg-dev lintian file man-db groff-base xdg-utils
)

# The page tests need Node.js 20 or later; the machine's own is kept when present.
if ! command -v node >/dev/null 2>&1; then
  packages+=(nodejs npm)
fi

missing=()
for package in "${packages[@]}"; do
  if ! dpkg-query -W -f='${db:Status-Status}' "$package" 2>/dev/null | grep -qx installed; then
    missing+=("$package")
  fi
done

if ((${#missing[@]})); then
  sudo=""
  if [ "$(id -u)" -ne 0 ]; then sudo="sudo"; fi
  echo "Installing: ${missing[*]}"
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}" >/dev/null
fi
