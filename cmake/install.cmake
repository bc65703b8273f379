# `cmake --install BUILD [--prefix DIR]`: the player and the run-time with
# their modules, the documentation, the man pages, bash completion, editor syntax files, and the
# desktop entry with the MIME types of .kes and .kesprg files.
include(GNUInstallDirs)
install(TARGETS kesto kesto-runtime RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
# The modules the executables load on first use (window, fonts, sounds,
# music); they look for them in ../lib/kesto.
get_property(kesto_modules GLOBAL PROPERTY KESTO_PLATFORM_MODULES)
foreach(module ${kesto_modules} kesto_desktop)
  if(TARGET ${module}_module)
    install(TARGETS ${module}_module LIBRARY DESTINATION lib/kesto)
  endif()
endforeach()
install(FILES README.md LICENSE DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(DIRECTORY docs/ DESTINATION ${CMAKE_INSTALL_DOCDIR} FILES_MATCHING PATTERN "*.md")
install(DIRECTORY examples DESTINATION ${CMAKE_INSTALL_DOCDIR})
install(FILES dist/man/kesto.1 dist/man/kesto-runtime.1 DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES dist/bash-completion/kesto DESTINATION ${CMAKE_INSTALL_DATADIR}/bash-completion/completions)
install(FILES dist/desktop/kesto.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES dist/desktop/kesto-mime.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/mime/packages RENAME kesto.xml)
install(FILES dist/editors/kesto.tmLanguage.json DESTINATION ${CMAKE_INSTALL_DATADIR}/kesto/editors)
install(FILES dist/editors/kesto.lang DESTINATION ${CMAKE_INSTALL_DATADIR}/gtksourceview-4/language-specs)
install(FILES dist/editors/kesto.lang DESTINATION ${CMAKE_INSTALL_DATADIR}/gtksourceview-3.0/language-specs)
# The web run-time, when scripts/web.sh has built it: `kesto build --web`
# finds it in ../share/kesto/web from the installed tool.
install(DIRECTORY ${KESTO_WEB_BUILD_DIR}/ DESTINATION ${CMAKE_INSTALL_DATADIR}/kesto/web OPTIONAL)
