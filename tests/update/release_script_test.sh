#!/usr/bin/env bash
# scripts/release.sh on a built tree, with the key pair made for the build:
# the archive holds the version folder, its signature verifies with the
# public half, and the JSON names them as the update service must serve them.
#   release_script_test.sh SOURCE_DIR BUILD_DIR KEY_DIR
set -euo pipefail
source_dir=$1 build_dir=$2 key_dir=$3
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
fail() { echo "release_script_test: $*" >&2; exit 1; }

# The secret key must live outside the repository, as a release's does.
cp "$key_dir/minisign.key" "$work/secret.key"
if RUVO_SIGNING_KEY="$key_dir/minisign.key" bash "$source_dir/scripts/release.sh" --base-url https://x.test \
    --build "$build_dir" --out "$work/refused" >/dev/null 2>&1; then
  fail "a key inside the repository was accepted"
fi

printed=$(RUVO_SIGNING_KEY="$work/secret.key" bash "$source_dir/scripts/release.sh" \
  --base-url https://tavi.test/paquets/ --build "$build_dir" --out "$work/out" --notes "Corrections « rapides »")
archive=$(sed -n 1p <<<"$printed")
json=$(sed -n 2p <<<"$printed")
[ -f "$archive" ] && [ -f "$json" ] || fail "missing outputs: $printed"

[ "$(tar -tJf "$archive" | sort | tr '\n' ' ')" = "libruvo-gui.so ruvo " ] || fail "archive content: $(tar -tJf "$archive")"
minisign -Vq -p "$key_dir/minisign.pub" -m "$archive" -x "$archive.minisig" || fail "signature does not verify"

python3 - "$json" "$archive" "$(uname -m)" <<'PYTHON' || fail "update.json"
import base64, json, pathlib, sys
answer = json.loads(pathlib.Path(sys.argv[1]).read_text(encoding="utf-8"))
archive = pathlib.Path(sys.argv[2])
entry = answer["platforms"][f"linux-{sys.argv[3]}-tar"]
assert answer["version"] == "0.3.0", answer
assert answer["notes"] == "Corrections « rapides »", answer
assert entry["url"] == "https://tavi.test/paquets/" + archive.name, entry
assert base64.b64decode(entry["signature"]) == pathlib.Path(str(archive) + ".minisig").read_bytes()
PYTHON
echo "release script: ok"
