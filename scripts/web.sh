#!/usr/bin/env bash
# Builds the WebAssembly run-time with Debian's emscripten into build-web
# (its web/ folder is what `kesto build --web` ships) and runs the browser
# tests in Debian's chromium, headless, with the native tool of build/.
# Usage: scripts/web.sh [NATIVE_BUILD_DIR]   (default build; made by setup.sh)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}

packages=(emscripten node-acorn chromium)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

# emscripten's optimizer needs Debian's acorn; nothing is fetched (no ports).
export NODE_PATH=/usr/share/nodejs
# FreeType and HarfBuzz for graphic text, from Debian's sources (cached).
web_fonts=$(scripts/web_fonts.sh | tail -n 1)
emcmake cmake -S . -B build-web -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=Release -DKESTO_WEB_FREETYPE="$web_fonts" >/dev/null
cmake --build build-web -j"$(nproc)"

[ -x "$native/bin/kesto" ] || scripts/setup.sh "$native"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
KESTO="$PWD/$native/bin/kesto" KESTO_WEB_RUNTIME="$PWD/build-web/web" node --test tests/web/
