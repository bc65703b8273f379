#!/usr/bin/env bash
# Builds the WebAssembly run-time with Debian's emscripten into build-web
# (its web/ folder is what `kesto build --web` ships) and runs the browser
# tests in Debian's chromium, headless, with the native tool of build/.
# Usage: scripts/web.sh [NATIVE_BUILD_DIR]   (default build; made by setup.sh)
#        scripts/web.sh --build-only           (build-web only, no tests)
set -euo pipefail
cd "$(dirname "$0")/.."
native=${1:-build}

packages=(emscripten node-acorn chromium dpkg-dev sndfile-programs)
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

# --- Debian source packages built for the browser -------------------------
# Sources come from Debian's deb-src lines (added here on a fresh machine) into
# a cache outside the build: $KESTO_CACHE (default ~/.cache/kesto)/web-src.
web_cache=${KESTO_CACHE:-$HOME/.cache/kesto}
web_src=$web_cache/web-src

# quietly LOG COMMAND...: runs COMMAND with its output in LOG, shown on failure.
quietly() {
  local log=$1; shift
  "$@" >"$log" 2>&1 || { tail -n 40 "$log" >&2; echo "web.sh: failed: $* (log: $log)" >&2; return 1; }
}

# debian_source NAME VERSION: unpacks Debian's source package NAME=VERSION
# (its patches applied) under $web_src once and prints its folder.
debian_source() {
  local name=$1 version=$2
  local dir="$web_src/${name}_$version"
  if [ ! -f "$dir/.kesto-unpacked" ]; then
    scripts/debian_sources.sh "$name" "$version"
    mkdir -p "$web_src"
    # apt checks each file it fetches against the signed Sources index; the
    # mirror may lack an upstream signature (.asc), which that does not need.
    (cd "$web_src" && apt-get source --download-only "$name=$version" >"$dir.log" 2>&1) || true
    local dsc="$web_src/${name}_${version}.dsc"
    [ -f "$dsc" ] || { cat "$dir.log" >&2; echo "web.sh: could not fetch the source of $name $version" >&2; return 1; }
    rm -rf "$dir"
    quietly "$dir.log" dpkg-source --no-check -x "$dsc" "$dir"
    touch "$dir/.kesto-unpacked"
  fi
  echo "$dir"
}

# --- Compressed sound: mpg123, lame and libsndfile as static wasm libraries --
# The same versions as the desktop's packages, each installed once into its
# own prefix under $web_cache/web-lib. libsndfile reads MPEG only when it is
# built with lame beside mpg123 (lame is its MP3 writer), so lame comes too;
# FLAC, Ogg, Vorbis and Opus are left out: no sound a program stores uses
# them. mpg123 takes its generic floating-point decoder, built without its
# default -ffast-math: the sums are then IEEE's, as a plain C build's, and
# stay within one step of the desktop's SIMD decoder (whose rounding no other
# compiler reproduces).
web_libs=$web_cache/web-lib
mpg123_prefix=$web_libs/mpg123_1.31.2-1+deb12u1
lame_prefix=$web_libs/lame_3.100-6
sndfile_prefix=$web_libs/libsndfile_1.2.0-1+deb12u1

build_web_mpg123() {
  local src; src=$(debian_source mpg123 1.31.2-1+deb12u1)
  local b=$mpg123_prefix.build
  rm -rf "$b" "$mpg123_prefix" && mkdir -p "$b" "$mpg123_prefix/lib" "$mpg123_prefix/include"
  (cd "$b" &&
    quietly "$b.log" emconfigure "$src/configure" --host=wasm32-unknown-none --with-cpu=generic_fpu \
      --with-optimization=0 CFLAGS=-O2 --enable-static --disable-shared --disable-modules \
      --disable-network --with-audio=dummy --with-default-audio=dummy &&
    quietly "$b.log" emmake make -j"$(nproc)" src/libmpg123/libmpg123.la)
  cp "$b/src/libmpg123/.libs/libmpg123.a" "$mpg123_prefix/lib/"
  cp "$b/src/libmpg123/mpg123.h" "$src/src/libmpg123/fmt123.h" "$mpg123_prefix/include/"
}

build_web_lame() {
  local src; src=$(debian_source lame 3.100-6)
  local b=$lame_prefix.build
  rm -rf "$b" "$lame_prefix" && mkdir -p "$b"
  # lame's config.sub predates wasm: any 32-bit host, its SSE code off. It
  # is linked, never run (no program writes MP3): built for size.
  (cd "$b" &&
    quietly "$b.log" emconfigure "$src/configure" --prefix="$lame_prefix" --host=i686-pc-linux-gnu \
      ac_cv_header_xmmintrin_h=no CFLAGS=-Os --enable-static --disable-shared --disable-frontend \
      --disable-gtktest --disable-decoder &&
    quietly "$b.log" emmake make -j"$(nproc)" && quietly "$b.log" emmake make install)
}

build_web_sndfile() {
  local src; src=$(debian_source libsndfile 1.2.0-1+deb12u1)
  local b=$sndfile_prefix.build
  rm -rf "$b" "$sndfile_prefix"
  quietly "$b.log" emcmake cmake -S "$src" -B "$b" -DCMAKE_BUILD_TYPE=MinSizeRel \
    -DCMAKE_INSTALL_PREFIX="$sndfile_prefix" -DBUILD_SHARED_LIBS=OFF -DBUILD_PROGRAMS=OFF \
    -DBUILD_EXAMPLES=OFF -DBUILD_TESTING=OFF -DENABLE_CPACK=OFF -DINSTALL_PKGCONFIG_MODULE=OFF \
    -DENABLE_EXTERNAL_LIBS=OFF -DENABLE_MPEG=ON -DCMAKE_DISABLE_FIND_PACKAGE_ALSA=ON \
    -DCMAKE_DISABLE_FIND_PACKAGE_SQLite3=ON \
    -DMPG123_INCLUDE_DIR="$mpg123_prefix/include" -DMPG123_LIBRARY="$mpg123_prefix/lib/libmpg123.a" \
    -DMP3LAME_INCLUDE_DIR="$lame_prefix/include" -DMP3LAME_LIBRARY="$lame_prefix/lib/libmp3lame.a"
  grep -q '^#define HAVE_MPEG 1' "$b/src/config.h" || { echo "web.sh: libsndfile took neither mpg123 nor lame" >&2; return 1; }
  quietly "$b.log" cmake --build "$b" -j"$(nproc)"
  quietly "$b.log" cmake --install "$b"
}

# Each library is built again when its recipe here changes (or the helpers'):
# the stamp holds a hash of the recipe.
for lib in mpg123 lame sndfile; do
  prefix_var=${lib}_prefix
  recipe=$(declare -f "build_web_$lib" debian_source quietly | sha256sum | cut -c1-16)
  if [ "$(cat "${!prefix_var}/.built" 2>/dev/null)" != "$recipe" ]; then
    echo "web.sh: building $lib for wasm into ${!prefix_var}"
    "build_web_$lib"
    echo "$recipe" >"${!prefix_var}/.built"
  fi
done
web_sound_args=(-DKESTO_WEB_SNDFILE="$sndfile_prefix" -DKESTO_WEB_MPG123="$mpg123_prefix"
                -DKESTO_WEB_MP3LAME="$lame_prefix")
# --- end of compressed sound ---------------------------------------------------

# --- Graphic text: FreeType and HarfBuzz (scripts/web_fonts.sh, cached) -------
web_fonts=$(scripts/web_fonts.sh "$web_cache/web-fonts/install" | tail -n 1)
web_font_args=(-DKESTO_WEB_FREETYPE="$web_fonts")
# --- end of graphic text -------------------------------------------------------

emcmake cmake -S . -B build-web -DKESTO_WERROR=ON -DCMAKE_BUILD_TYPE=Release "${web_sound_args[@]}" "${web_font_args[@]}" >/dev/null
cmake --build build-web -j"$(nproc)"
[ "$native" != --build-only ] || exit 0

[ -x "$native/bin/kesto" ] || scripts/setup.sh "$native"
(cd tests/web && npm ci --no-audit --no-fund --loglevel=error)
KESTO="$PWD/$native/bin/kesto" KESTO_WEB_RUNTIME="$PWD/build-web/web" node --test tests/web/
