#!/usr/bin/env bash
# Builds the release program and compares `ruvo --probe` with curl on a local
# HTTPS server (private network view with a test CA). Arguments go to probe.py.
set -euo pipefail
cd "$(dirname "$0")/.."
bash scripts/setup.sh
cmake --preset release >/dev/null
cmake --build --preset release -j "$(nproc)" --target ruvo
exec tests/fake_platform/test_network.sh python3 bench/probe.py "$@"
