#!/usr/bin/env bash
# Builds FreeType and HarfBuzz for the browser with Debian's emscripten from
# Debian's own source packages (the versions the desktop's Pango uses, with
# Debian's patches), so that the web player draws graphic text with the
# same rasteriser and the same shaping as the desktop. Static libraries and
# headers go to PREFIX (default $HOME/.cache/kesto/web-fonts/install); the
# sources and build trees stay in its parent. Nothing comes from outside
# Debian: no emscripten ports, zlib/png/bzip2/brotli/harfbuzz off in FreeType.
# Usage: scripts/web_fonts.sh [PREFIX]; prints PREFIX on the last line.
set -euo pipefail
prefix=${1:-${KESTO_WEB_FONTS_PREFIX:-$HOME/.cache/kesto/web-fonts/install}}
mkdir -p "$prefix"
prefix=$(cd "$prefix" && pwd)
cache=$(dirname "$prefix")
freetype_version=2.12.1+dfsg-5+deb12u4
build_config=4  # raised when the way the libraries are built changes
harfbuzz_version=6.0.0+dfsg-3
sudo=""; [ "$(id -u)" -eq 0 ] || sudo=sudo

if [ -f "$prefix/lib/libfreetype.a" ] && [ -f "$prefix/lib/libharfbuzz.a" ] &&
   [ "$(cat "$prefix/versions" 2>/dev/null)" = "$freetype_version $harfbuzz_version $build_config" ]; then
  echo "$prefix"; exit 0
fi

"$(dirname "$0")/debian_sources.sh" freetype "$freetype_version"
"$(dirname "$0")/debian_sources.sh" harfbuzz "$harfbuzz_version"
dpkg-query -W -f='${Status}' dpkg-dev 2>/dev/null | grep -q "install ok installed" ||
  DEBIAN_FRONTEND=noninteractive $sudo apt-get install -y -qq --no-install-recommends dpkg-dev

cd "$cache"
ft_src=freetype-${freetype_version%-*}
hb_src=harfbuzz-${harfbuzz_version%-*}
# dpkg-source applies debian/patches while unpacking.
[ -f "$ft_src/CMakeLists.txt" ] || apt-get source -qq "freetype=$freetype_version" >/dev/null
[ -f "$hb_src/src/harfbuzz.cc" ] || apt-get source -qq "harfbuzz=$harfbuzz_version" >/dev/null

export NODE_PATH=/usr/share/nodejs
# FreeType's own CMake build takes the patched include/freetype/config
# (the TrueType interpreter v40 and the options Debian builds with). Only
# the modules TrueType outlines need are registered, so the linker drops
# the other drivers: the TrueType driver and its sfnt tables, and the
# renderers (one-bit output is the monochrome rasteriser's whatever else
# is there).
mkdir -p freetype-config
cat >freetype-config/kesto_ftmodule.h <<'MODULES'
FT_USE_MODULE( FT_Driver_ClassRec, tt_driver_class )
FT_USE_MODULE( FT_Module_Class, sfnt_module_class )
FT_USE_MODULE( FT_Renderer_Class, ft_smooth_renderer_class )
FT_USE_MODULE( FT_Renderer_Class, ft_raster1_renderer_class )
MODULES
emcmake cmake -S "$ft_src" -B freetype-build -DCMAKE_BUILD_TYPE=Release -DCMAKE_INSTALL_PREFIX="$prefix" \
  -DCMAKE_C_FLAGS="-I$cache/freetype-config -DFT_CONFIG_MODULES_H='<kesto_ftmodule.h>'" \
  -DBUILD_SHARED_LIBS=OFF -DFT_DISABLE_ZLIB=ON -DFT_DISABLE_BZIP2=ON -DFT_DISABLE_PNG=ON \
  -DFT_DISABLE_HARFBUZZ=ON -DFT_DISABLE_BROTLI=ON >/dev/null
cmake --build freetype-build -j"${KESTO_JOBS:-6}" >/dev/null
cmake --install freetype-build >/dev/null

# HarfBuzz as its single-file build, with its own OpenType functions (as
# Pango uses it): no FreeType, GLib or ICU integration, and without what no
# Liberation face has (AAT and colour tables, math, CFF outlines, variations).
mkdir -p harfbuzz-build "$prefix/include/harfbuzz" "$prefix/lib"
em++ -std=c++11 -O2 -fno-exceptions -fno-rtti -DHB_NO_MT -DHB_NO_AAT -DHB_NO_COLOR -DHB_NO_MATH -DHB_NO_META \
  -DHB_NO_BUFFER_SERIALIZE -DHB_NO_BITMAP -DHB_NO_CFF -DHB_NO_STYLE -DHB_NO_VAR -c "$hb_src/src/harfbuzz.cc" -o harfbuzz-build/harfbuzz.o
rm -f "$prefix/lib/libharfbuzz.a"
emar rcs "$prefix/lib/libharfbuzz.a" harfbuzz-build/harfbuzz.o
cp "$hb_src"/src/hb.h "$hb_src"/src/hb-*.h "$prefix/include/harfbuzz/"
echo "$freetype_version $harfbuzz_version $build_config" >"$prefix/versions"
echo "$prefix"
