# kesto_subsystem(NAME [DEPS subsystem...] [LIBS imported-target...])
# Builds src/NAME/*.cpp (excluding platform backends and modules, which
# their own CMake files add) into the static library kesto_NAME, and tests/unit/NAME/*.cpp
# into the test executable test_NAME.
function(kesto_subsystem name)
  cmake_parse_arguments(ARG "" "" "DEPS;LIBS" ${ARGN})
  file(GLOB_RECURSE srcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/src/${name}/*.cpp)
  if(name STREQUAL "platform")
    # The backends and the parts that are also modules have their own targets
    # (src/platform/desktop, cmake/platform_modules.cmake).
    list(FILTER srcs EXCLUDE REGEX "/platform/(desktop/|web/|fonts/|sndfile_decoder\\.cpp$|mpeg_stream\\.cpp$|fluid_sequencer\\.cpp$|song_sequencer\\.cpp$|midi_song\\.cpp$)")
    if(EMSCRIPTEN)
      list(FILTER srcs EXCLUDE REGEX "/platform/headless/png_writer\\.cpp$")  # no libpng: web/web_png.cpp
    else()
      # The web backend's key table is portable: the native unit tests check it.
      list(APPEND srcs ${PROJECT_SOURCE_DIR}/src/platform/web/web_keys.cpp)
    endif()
  endif()
  if(name STREQUAL "compiler" AND EMSCRIPTEN)
    list(FILTER srcs EXCLUDE REGEX "/catalogue_doc\\.cpp$")  # the reference docs are made natively
  endif()
  if(name STREQUAL "values")
    # ICU where the build has it, else the C library's tables (see unicode_chars.h);
    # the system's own on Windows (unicode_win32.cpp).
    if(EMSCRIPTEN)
      list(FILTER srcs EXCLUDE REGEX "/unicode/unicode_icu\\.cpp$")
    elseif(KESTO_WINDOWS)
      list(FILTER srcs EXCLUDE REGEX "/unicode/unicode_(icu|plain)\\.cpp$")
    else()
      list(FILTER srcs EXCLUDE REGEX "/unicode/unicode_plain\\.cpp$")
    endif()
  endif()
  # A file foo_win32.cpp stands in for foo.cpp in the Windows build; the
  # Windows backend builds only there.
  if(KESTO_WINDOWS)
    foreach(src IN LISTS srcs)
      if(src MATCHES "^(.*)_win32\\.cpp$")
        list(REMOVE_ITEM srcs "${CMAKE_MATCH_1}.cpp")
      endif()
    endforeach()
  else()
    list(FILTER srcs EXCLUDE REGEX "(_win32\\.cpp$|/platform/win32/)")
  endif()
  list(TRANSFORM ARG_DEPS PREPEND kesto_)
  if(srcs)
    add_library(kesto_${name} STATIC ${srcs})
    target_include_directories(kesto_${name} PUBLIC ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(kesto_${name} PUBLIC ${ARG_DEPS} ${ARG_LIBS})
  else()
    add_library(kesto_${name} INTERFACE)
    target_include_directories(kesto_${name} INTERFACE ${PROJECT_SOURCE_DIR}/src ${PROJECT_BINARY_DIR}/generated)
    target_link_libraries(kesto_${name} INTERFACE ${ARG_DEPS} ${ARG_LIBS})
  endif()
  set_property(GLOBAL APPEND PROPERTY KESTO_SUBSYSTEMS ${name})
endfunction()

# kesto_unit_tests(NAME LIBS...): test_NAME from tests/unit/NAME/*.cpp.
function(kesto_unit_tests name)
  file(GLOB_RECURSE tsrcs CONFIGURE_DEPENDS ${PROJECT_SOURCE_DIR}/tests/unit/${name}/*.cpp)
  if(NOT tsrcs)
    return()
  endif()
  add_executable(test_${name} ${tsrcs})
  target_link_libraries(test_${name} PRIVATE ${ARGN} GTest::gtest GTest::gmock GTest::gtest_main)
  target_include_directories(test_${name} PRIVATE ${PROJECT_SOURCE_DIR}/tests)
  target_compile_definitions(test_${name} PRIVATE KESTO_SOURCE_DIR="${PROJECT_SOURCE_DIR}")
  gtest_discover_tests(test_${name} PROPERTIES LABELS unit DISCOVERY_TIMEOUT 60)
endfunction()
