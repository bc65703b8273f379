#!/usr/bin/env bash
# Cross-builds the Windows run-time (build-win32) with mingw-w64 and runs the
# program tests on it under Wine, in a Wine prefix of its own that is removed
# afterwards. The native build must be there: its mkloader packs the LOADER
# resource and its kesto makes the test programs.
# Usage: scripts/windows.sh [NATIVE_BUILD_DIR]   (default: build)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo

# wine32 needs the i386 architecture.
if ! dpkg --print-foreign-architectures | grep -qx i386; then
  $sudo dpkg --add-architecture i386
  $sudo apt-get update -qq
fi
packages=(g++-mingw-w64-i686-posix binutils-mingw-w64-i686 mingw-w64-tools libz-mingw-w64-dev
  wine wine32 xvfb xauth xdotool x11-apps x11-utils openbox)
missing=()
for p in "${packages[@]}"; do
  dpkg-query -W -f='${Status}' "$p" 2>/dev/null | grep -q "install ok installed" || missing+=("$p")
done
if ((${#missing[@]})); then
  $sudo apt-get update -qq
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends "${missing[@]}"
fi

jobs=$(nproc)
cmake -S . -B build-win32 -DCMAKE_TOOLCHAIN_FILE=cmake/mingw-i686.cmake -DKESTO_WERROR=ON \
  -DKESTO_MKLOADER="$PWD/$native/bin/mkloader" >/dev/null
cmake --build build-win32 -j"$jobs"

export WINEPREFIX WINEDEBUG=-all WINEDLLOVERRIDES="mscoree,mshtml="  # no Mono or Gecko prompts
WINEPREFIX=$(mktemp -d -t kesto-wine-XXXXXX)
trap 'wineserver -k 2>/dev/null || true; rm -rf "$WINEPREFIX"' EXIT
cmake "$native" -DKESTO_WINDOWS_RUNTIME="$PWD/build-win32/bin/kesto-runtime.exe" >/dev/null
# One X display for the whole prefix: Wine's desktop stays on the display
# its first program found.
cd "$native"
xvfb-run -a -s "-screen 0 1024x768x24" bash -c "wineboot -i >/dev/null 2>&1 && ctest --output-on-failure -L wine -j$jobs"
