# The Windows build (cmake/mingw-i686.cmake): the portable core, the
# headless and Windows backends, and kesto-runtime.exe, the run-time that
# carries a program. The colour-match table comes from the native build's
# mkloader (KESTO_MKLOADER) as the "LOADER" resource of a resource script.
set(KESTO_WINDOWS ON)
enable_language(RC)
set(KESTO_MKLOADER "" CACHE FILEPATH "mkloader of a native build (it runs at build time)")
if(NOT KESTO_MKLOADER)
  message(FATAL_ERROR "the Windows build needs -DKESTO_MKLOADER=<native build>/bin/mkloader")
endif()
# Windows XP is the oldest system the run-time's calls need; -static carries
# the C++ and threads run-times inside, so the executable needs no DLL of ours.
add_compile_definitions(_WIN32_WINNT=0x0501 WINVER=0x0501 NOMINMAX WIN32_LEAN_AND_MEAN)
# Doubles are computed and rounded as doubles (SSE2), as on x86-64: the x87
# would keep them at its own precision between operations and give other
# last bits. Numbers of the language stay long double on the x87.
add_compile_options(-msse2 -mfpmath=sse)
add_link_options(-static)
set(ZLIB_USE_STATIC_LIBS ON)
find_package(ZLIB REQUIRED)
file(MAKE_DIRECTORY ${PROJECT_BINARY_DIR}/generated)

kesto_subsystem(host)
kesto_subsystem(container DEPS host)
kesto_subsystem(values DEPS host)
kesto_subsystem(graphics DEPS host container platform)
kesto_subsystem(platform DEPS host LIBS ZLIB::ZLIB)
kesto_subsystem(compiler DEPS host container values)
kesto_subsystem(engine DEPS compiler values platform)
kesto_subsystem(audio DEPS host container platform)
kesto_subsystem(dialogs DEPS host values platform)
kesto_subsystem(files DEPS host values platform)

set(loader_bin ${PROJECT_BINARY_DIR}/generated/loader.bin)
add_custom_command(OUTPUT ${loader_bin}
  COMMAND ${KESTO_MKLOADER} ${loader_bin}
  DEPENDS ${KESTO_MKLOADER}
  COMMENT "Packing the colour-match table as the LOADER resource"
  VERBATIM)
set(runtime_rc ${PROJECT_BINARY_DIR}/generated/runtime.rc)
configure_file(${PROJECT_SOURCE_DIR}/src/app/win32/runtime.rc.in ${runtime_rc} @ONLY)
set_source_files_properties(${runtime_rc} PROPERTIES OBJECT_DEPENDS ${loader_bin})

get_property(subs GLOBAL PROPERTY KESTO_SUBSYSTEMS)
set(core_libs)
foreach(s IN LISTS subs)
  list(APPEND core_libs kesto_${s})
endforeach()
string(JOIN "," group ${core_libs})
set(system_libs ZLIB::ZLIB gdi32 user32 winmm msacm32 comdlg32 comctl32 shell32 advapi32 ole32)
add_executable(kesto-runtime WIN32 ${PROJECT_SOURCE_DIR}/src/app/runtime_main.cpp
               ${PROJECT_SOURCE_DIR}/src/app/program_runner.cpp ${PROJECT_SOURCE_DIR}/src/app/run_recording.cpp
               ${runtime_rc})
target_link_libraries(kesto-runtime PRIVATE "$<LINK_GROUP:RESCAN,${group}>" ${system_libs})
# The copy every program is made from carries no symbols.
target_link_options(kesto-runtime PRIVATE -s)
