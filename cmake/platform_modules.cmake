# Parts of the platform layer that need large libraries (see
# src/platform/modules.h): each is a static library, which the tests, the
# benchmarks and the fuzz targets link whole through kesto_runtime_core, and
# the same objects as a module beside the executables, which load it on
# first use. The module takes the core from the executable that loads it.
function(kesto_platform_module name file)
  cmake_parse_arguments(ARG "" "" "SOURCES;LIBS" ${ARGN})
  add_library(kesto_${name} STATIC ${ARG_SOURCES})
  set_target_properties(kesto_${name} PROPERTIES POSITION_INDEPENDENT_CODE ON)
  target_include_directories(kesto_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
  target_link_libraries(kesto_${name} PUBLIC kesto_platform kesto_host ${ARG_LIBS})
  add_library(kesto_${name}_module MODULE $<TARGET_OBJECTS:kesto_${name}>)
  set_target_properties(kesto_${name}_module PROPERTIES OUTPUT_NAME ${file} PREFIX "" SUFFIX ".so"
                        LIBRARY_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/bin)
  target_link_libraries(kesto_${name}_module PRIVATE ${ARG_LIBS})
  set_property(GLOBAL APPEND PROPERTY KESTO_PLATFORM_MODULES kesto_${name})
endfunction()

file(GLOB font_srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/platform/fonts/*.cpp)
kesto_platform_module(fonts kesto-fonts SOURCES ${font_srcs} LIBS PkgConfig::FONTS)
kesto_platform_module(sound_decoder kesto-sound
                      SOURCES ${PROJECT_SOURCE_DIR}/src/platform/sndfile_decoder.cpp
                              ${PROJECT_SOURCE_DIR}/src/platform/mpeg_stream.cpp
                      LIBS PkgConfig::SNDFILE PkgConfig::MPG123)
kesto_platform_module(music kesto-music
                      SOURCES ${PROJECT_SOURCE_DIR}/src/platform/fluid_sequencer.cpp
                              ${PROJECT_SOURCE_DIR}/src/platform/song_sequencer.cpp
                              ${PROJECT_SOURCE_DIR}/src/platform/midi_song.cpp
                      LIBS PkgConfig::FLUIDSYNTH)
# Where modules.cpp looks after the executable's own directory and
# ../lib/kesto: the installed tree (cmake/install.cmake), then this build's.
target_compile_definitions(kesto_platform PRIVATE KESTO_MODULE_DIR="${CMAKE_BINARY_DIR}/bin"
                           KESTO_INSTALLED_MODULE_DIR="${CMAKE_INSTALL_PREFIX}/lib/kesto")
