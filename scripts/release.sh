#!/usr/bin/env bash
# Makes the update package of a release: a tar archive of the per-user
# layout's version folder (the program and its window module side by side),
# its minisign signature, and the JSON the update service serves for it.
#
#   RUVO_SIGNING_KEY=/path/outside/the/repository/minisign.key \
#     bash scripts/release.sh --base-url https://SERVER/PATH [--build DIR] [--out DIR] [--notes TEXT]
#
# The secret key never enters the repository: its path comes from the
# environment (minisign asks for its password when it has one). Its public
# half is the one the program is built with (data/update-public-key.txt, or
# the RUVO_UPDATE_PUBLIC_KEY_FILE build setting).
#   --base-url  where the archive will be served from (https); the JSON names BASE/ARCHIVE
#   --build     a built tree (default build/release, built here when missing)
#   --out       where the three files go (default build/release-package)
set -euo pipefail

source_dir=$(cd "$(dirname "$0")/.." && pwd)
build_dir="$source_dir/build/release"
out_dir="$source_dir/build/release-package"
base_url=""
notes=""

usage() {
  echo "Usage: RUVO_SIGNING_KEY=KEY $0 --base-url https://… [--build DIR] [--out DIR] [--notes TEXT]" >&2
  exit 2
}
fail() {
  echo "release: $*" >&2
  exit 1
}

while [ $# -gt 0 ]; do
  case "$1" in
    --base-url) [ $# -ge 2 ] || usage; base_url=${2%/}; shift 2 ;;
    --build) [ $# -ge 2 ] || usage; build_dir=$2; shift 2 ;;
    --out) [ $# -ge 2 ] || usage; out_dir=$2; shift 2 ;;
    --notes) [ $# -ge 2 ] || usage; notes=$2; shift 2 ;;
    *) usage ;;
  esac
done
case "$base_url" in
  https://*) ;;
  *) usage ;;
esac
key=${RUVO_SIGNING_KEY:-}
[ -n "$key" ] && [ -f "$key" ] || fail "RUVO_SIGNING_KEY must name the secret key file"
case "$(cd "$(dirname "$key")" && pwd)/" in
  "$source_dir"/*) fail "the secret key must stay outside the repository" ;;
esac
command -v minisign >/dev/null || fail "minisign is missing (apt-get install minisign)"

if [ ! -x "$build_dir/src/platform/ruvo" ]; then
  cmake --preset release >/dev/null
  cmake --build --preset release
fi
program="$build_dir/src/platform/ruvo"
module="$build_dir/src/platform/libruvo-gui.so"
[ -x "$program" ] && [ -f "$module" ] || fail "no built program in $build_dir"

version=$("$program" --version)
version=${version#Ruvo }
arch=$(uname -m)
archive="ruvo-$version-linux-$arch.tar.xz"

stage=$(mktemp -d)
trap 'rm -rf "$stage"' EXIT
install -m 0755 "$program" "$stage/ruvo"
install -m 0644 "$module" "$stage/libruvo-gui.so"
strip --strip-unneeded "$stage/ruvo" "$stage/libruvo-gui.so" 2>/dev/null || true

mkdir -p "$out_dir"
rm -f "$out_dir/$archive" "$out_dir/$archive.minisig" "$out_dir/update.json"
tar --sort=name --owner=0 --group=0 --numeric-owner --mtime=@0 -C "$stage" -cJf "$out_dir/$archive" ruvo libruvo-gui.so
minisign -S -s "$key" -m "$out_dir/$archive" -x "$out_dir/$archive.minisig" \
  -t "Ruvo $version linux-$arch" >/dev/null

python3 - "$out_dir" "$archive" "$version" "$arch" "$base_url" "$notes" <<'PYTHON'
import base64, datetime, json, pathlib, sys
out, archive, version, arch, base_url, notes = sys.argv[1:]
signature = base64.b64encode((pathlib.Path(out) / (archive + ".minisig")).read_bytes()).decode()
answer = {"version": version, "pub_date": datetime.datetime.now(datetime.timezone.utc).strftime("%Y-%m-%dT%H:%M:%SZ"),
          "platforms": {f"linux-{arch}-tar": {"url": f"{base_url}/{archive}", "signature": signature}}}
if notes:
    answer["notes"] = notes
(pathlib.Path(out) / "update.json").write_text(json.dumps(answer, ensure_ascii=False, indent=2) + "\n", encoding="utf-8")
PYTHON
echo "$out_dir/$archive"
echo "$out_dir/update.json"
