# The WebAssembly run-time, configured with emcmake (scripts/web.sh). It has
# the portable core, src/platform/web, the compressed-sound decoder over
# libsndfile and mpg123 and graphic text over FreeType and HarfBuzz, all
# built to wasm from Debian's sources (scripts/web.sh, scripts/web_fonts.sh);
# no ICU, libpng, Pango or FluidSynth, which are not built for the browser
# here: the web backend says what stands in for each. Output: web/ in the
# build folder, the files that `kesto build --web` copies beside a program.
set(web_out ${CMAKE_BINARY_DIR}/web)
file(MAKE_DIRECTORY ${web_out} ${PROJECT_BINARY_DIR}/generated)

# The colour-match table is packed by mkloader, a build-time tool, which
# must run on the build machine: compile it with the host's compiler.
find_program(KESTO_HOST_CXX NAMES g++ c++ clang++ REQUIRED)
set(mkloader_host ${CMAKE_BINARY_DIR}/mkloader-host)
set(mkloader_srcs ${PROJECT_SOURCE_DIR}/tools/mkloader.cpp
  ${PROJECT_SOURCE_DIR}/src/graphics/colour_match.cpp
  ${PROJECT_SOURCE_DIR}/src/graphics/palette.cpp
  ${PROJECT_SOURCE_DIR}/src/container/packing.cpp)
add_custom_command(OUTPUT ${mkloader_host}
  COMMAND ${KESTO_HOST_CXX} -std=c++20 -O2 -I${PROJECT_SOURCE_DIR}/src ${mkloader_srcs} -o ${mkloader_host}
  DEPENDS ${mkloader_srcs}
  COMMENT "Building mkloader for the build machine" VERBATIM)
set(loader_resource_cpp ${PROJECT_BINARY_DIR}/generated/loader_resource.cpp)
add_custom_command(OUTPUT ${loader_resource_cpp}
  COMMAND ${mkloader_host} ${loader_resource_cpp}
  DEPENDS ${mkloader_host}
  COMMENT "Packing the colour-match table as the LOADER resource" VERBATIM)
add_library(kesto_resources STATIC ${loader_resource_cpp})

kesto_subsystem(host)
kesto_subsystem(container DEPS host)
kesto_subsystem(values DEPS host)
kesto_subsystem(graphics DEPS host container platform)
kesto_subsystem(platform DEPS host)
kesto_subsystem(compiler DEPS host container values)
kesto_subsystem(engine DEPS compiler values platform)
kesto_subsystem(audio DEPS host container platform)
kesto_subsystem(dialogs DEPS host values platform)
kesto_subsystem(files DEPS host values platform)

file(GLOB web_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/*.cpp)
# Graphic text: FreeType and HarfBuzz built for the browser from Debian's
# sources by scripts/web_fonts.sh, drawing as the desktop's Pango does.
set(KESTO_WEB_FREETYPE "" CACHE PATH "FreeType and HarfBuzz built with emcc (scripts/web_fonts.sh prints it)")
if(NOT EXISTS "${KESTO_WEB_FREETYPE}/lib/libfreetype.a" OR NOT EXISTS "${KESTO_WEB_FREETYPE}/lib/libharfbuzz.a")
  message(FATAL_ERROR "KESTO_WEB_FREETYPE='${KESTO_WEB_FREETYPE}' holds no libfreetype.a and libharfbuzz.a built "
                      "for the browser: run scripts/web_fonts.sh and pass the folder it prints")
endif()
list(APPEND web_srcs ${PROJECT_SOURCE_DIR}/src/platform/fonts/freetype_text.cpp ${PROJECT_SOURCE_DIR}/src/platform/fonts/text_runs.cpp)
# The songs are sequenced as on the desktop (the music module's sequencing
# half); the synthesizer is the web backend's own.
add_executable(kesto-web ${web_srcs} ${PROJECT_SOURCE_DIR}/src/app/program_runner.cpp
               ${PROJECT_SOURCE_DIR}/src/platform/song_sequencer.cpp ${PROJECT_SOURCE_DIR}/src/platform/midi_song.cpp
               ${PROJECT_SOURCE_DIR}/src/platform/sndfile_decoder.cpp ${PROJECT_SOURCE_DIR}/src/platform/mpeg_stream.cpp)
target_include_directories(kesto-web PRIVATE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)

# Compressed sounds decode with the desktop's libraries, static wasm builds
# of Debian's sources that scripts/web.sh makes: each variable is an install
# prefix (include/, lib/). libsndfile reads MPEG only when built with lame.
function(kesto_web_library var lib header what)
  set(${var} "" CACHE PATH "Install prefix of ${what} built with emcc (scripts/web.sh)")
  if(NOT EXISTS "${${var}}/lib/${lib}" OR NOT EXISTS "${${var}}/include/${header}")
    message(FATAL_ERROR "${var}: no ${lib} and ${header} of ${what} for wasm in '${${var}}'; "
                        "scripts/web.sh builds them and passes -D${var}=PREFIX")
  endif()
  target_include_directories(kesto-web SYSTEM PRIVATE "${${var}}/include")
  target_link_libraries(kesto-web PRIVATE "${${var}}/lib/${lib}")
endfunction()
kesto_web_library(KESTO_WEB_SNDFILE libsndfile.a sndfile.h "libsndfile")
kesto_web_library(KESTO_WEB_MPG123 libmpg123.a mpg123.h "mpg123")
kesto_web_library(KESTO_WEB_MP3LAME libmp3lame.a lame/lame.h "lame")
# wasm-ld resolves archives in any order, so the subsystems' mutual calls
# need no link group.
get_property(subs GLOBAL PROPERTY KESTO_SUBSYSTEMS)
list(TRANSFORM subs PREPEND kesto_)
target_link_libraries(kesto-web PRIVATE ${subs} kesto_resources
  ${KESTO_WEB_FREETYPE}/lib/libfreetype.a ${KESTO_WEB_FREETYPE}/lib/libharfbuzz.a)
target_include_directories(kesto-web SYSTEM PRIVATE ${KESTO_WEB_FREETYPE}/include/freetype2 ${KESTO_WEB_FREETYPE}/include/harfbuzz)
set(web_library ${PROJECT_SOURCE_DIR}/src/platform/web/kesto_library.js)
# Blocking waits (the pump, console input) unwind to the browser through
# Asyncify; handlers evaluate operands recursively, so its stack is large.
target_link_options(kesto-web PRIVATE
  -sASYNCIFY=1 "-sASYNCIFY_IMPORTS=['kesto_web_wait','kesto_web_read_line','kesto_web_dialog','kesto_web_font_file']" -sASYNCIFY_STACK_SIZE=1048576
  -sALLOW_MEMORY_GROWTH=1 -sEXIT_RUNTIME=1 -sFORCE_FILESYSTEM=1 -lidbfs.js
  "-sEXPORTED_RUNTIME_METHODS=['FS','IDBFS']" --js-library ${web_library})
set_target_properties(kesto-web PROPERTIES SUFFIX ".js" RUNTIME_OUTPUT_DIRECTORY ${web_out}
                      LINK_DEPENDS ${web_library})
# The page and its glue, beside the module.
file(GLOB web_page CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/web/page/*)
foreach(f IN LISTS web_page)
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${web_out}/${n} COPYONLY)
endforeach()
# The fonts of graphic text: the same Liberation TTF files as the desktop's.
set(KESTO_WEB_FONTS_DIR /usr/share/fonts/truetype/liberation2 CACHE PATH "Liberation fonts (fonts-liberation2)")
file(GLOB web_fonts ${KESTO_WEB_FONTS_DIR}/Liberation*-*.ttf)
if(NOT web_fonts)
  message(FATAL_ERROR "no Liberation fonts in ${KESTO_WEB_FONTS_DIR} (Debian: fonts-liberation2)")
endif()
file(MAKE_DIRECTORY ${web_out}/fonts)
foreach(f IN LISTS web_fonts)
  get_filename_component(n ${f} NAME)
  configure_file(${f} ${web_out}/fonts/${n} COPYONLY)
endforeach()
