#!/usr/bin/env bash
# Size and start-up time of the demo game as a web page (bench/web/startup.js).
# Builds the web run-time (scripts/web.sh --build-only) and the native tool first.
# Usage: scripts/bench_web.sh [ROUNDS [PROGRAM]]   (default 10, the demo);
# KESTO_WEB_BASELINE=DIR compares with the run-time in DIR (bench/web/startup.js).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
scripts/web.sh --build-only >/dev/null
[ -x build/bin/kesto ] || scripts/setup.sh build
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
KESTO_WEB_RUNTIME="$PWD/build-web/web" node bench/web/startup.js "$PWD/build/bin/kesto" "${1:-10}" ${2:+"$2"}
