# Installation and the Debian package. The version is the project's, set
# once above, and reaches --version, the manual page and the package.
include(GNUInstallDirs)

# Generated into docs/ of the build folder, where `man BUILD/docs/zcg.1` reads
# it before anything is installed.
configure_file(docs/zcg.1.in docs/zcg.1 @ONLY)
find_program(ZCG_GZIP gzip REQUIRED)
add_custom_command(
  OUTPUT zcg.1.gz
  COMMAND ${ZCG_GZIP} -9 -n -c docs/zcg.1 > zcg.1.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/docs/zcg.1
  COMMENT "Compressing the manual page")
add_custom_target(zcg_manual ALL DEPENDS zcg.1.gz)

install(TARGETS zcg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zcg.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/copyright DESTINATION ${CMAKE_INSTALL_DOCDIR})

set(CPACK_PACKAGE_NAME zcg)
set(CPACK_PACKAGE_VENDOR "Zentrix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pop-up reference for programmers over the shell")
set(CPACK_PACKAGE_DESCRIPTION "ZCG, the Zentrix Coder's Pocket Guide, runs your shell in the \
terminal and, on a hot key, opens a small menu over it: an ASCII chart of all 256 codes, a number \
converter and a colour chart. Quit hands the screen back.")
set(CPACK_PACKAGE_CONTACT "Zentrix <zcg@zentrix.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package holds the program and its manual only, whatever else the
# build it comes from made.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
