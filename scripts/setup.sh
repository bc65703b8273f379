#!/usr/bin/env bash
# Installs what the build needs (Debian 12), configures and builds.
# Usage: scripts/setup.sh [BUILD_DIR [extra cmake args...]]
set -euo pipefail
cd "$(dirname "$0")/.."
build=${1:-build}; shift || true

packages=(g++ cmake make pkg-config libgtest-dev libgmock-dev libbenchmark-dev
  clang libclang-rt-14-dev libgtk-3-dev libsdl2-dev libfluidsynth-dev
  timgm6mb-soundfont libcdio-dev libsndfile1-dev libmpg123-dev libicu-dev libpng-dev
  libpango1.0-dev libcairo2-dev libfontconfig-dev libharfbuzz-dev libfreetype-dev fonts-liberation2
  xvfb xauth xdotool x11-utils libxtst-dev libxfixes-dev lua5.4 python3
  sox locales
  emscripten node-acorn chromium dpkg-dev  # the web run-time and its browser tests (scripts/web.sh)
  sndfile-programs)  # sndfile-convert writes the browser tests' MP3 sounds
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi
# Program tests also run under Czech and German locales.
for l in cs_CZ de_DE; do
  locale -a 2>/dev/null | grep -qx "$l.utf8" || $sudo localedef -i "$l" -f UTF-8 "$l.UTF-8"
done

cmake -S . -B "$build" -DKESTO_WERROR=ON "$@" >/dev/null
cmake --build "$build" -j"$(nproc)"
