#!/usr/bin/env bash
# Size and start-up time of the demo game as a web page (bench/web/startup.js).
# Builds the web run-time and the native tool first (scripts/web.sh's way).
# Usage: scripts/bench_web.sh [ROUNDS [PROGRAM]]   (default 10, the demo);
# KESTO_WEB_BASELINE=DIR compares with the run-time in DIR (bench/web/startup.js).
set -euo pipefail
cd "$(dirname "$0")/.."
export NODE_PATH=/usr/share/nodejs
web_fonts=$(scripts/web_fonts.sh | tail -n 1)  # FreeType and HarfBuzz (cached)
emcmake cmake -S . -B build-web -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DKESTO_WEB_FREETYPE="$web_fonts" >/dev/null
cmake --build build-web -j"$(nproc)" >/dev/null
[ -x build/bin/kesto ] || scripts/setup.sh build
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
KESTO_WEB_RUNTIME="$PWD/build-web/web" node bench/web/startup.js "$PWD/build/bin/kesto" "${1:-10}" ${2:+"$2"}
