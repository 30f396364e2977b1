#!/bin/sh
# Runs the launcher page's tests (Node's test runner, jsdom, axe-core).
# Installs the locked test packages first when they are missing or stale.
set -eu
cd "$(dirname "$0")"

installed=node_modules/.package-lock.json
if [ ! -f "$installed" ] || [ package-lock.json -nt "$installed" ] || [ package.json -nt "$installed" ]; then
  npm ci --no-audit --no-fund
fi
exec node --test
