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

# A Debian package that is its own upstream (a native one) carries its
# history as changelog.gz, in the Debian changelog's form.
configure_file(docs/changelog.in docs/changelog @ONLY)
add_custom_command(
  OUTPUT changelog.gz
  COMMAND ${ZCG_GZIP} -9 -n -c docs/changelog > changelog.gz
  DEPENDS ${CMAKE_CURRENT_BINARY_DIR}/docs/changelog
  COMMENT "Compressing the changelog")
add_custom_target(zcg_changelog ALL DEPENDS changelog.gz)

install(TARGETS zcg RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${CMAKE_CURRENT_BINARY_DIR}/zcg.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES docs/copyright ${CMAKE_CURRENT_BINARY_DIR}/changelog.gz
  DESTINATION ${CMAKE_INSTALL_DOCDIR})
# The installed program carries no .comment section: the compilers' version
# strings, which no one running it needs (Debian's own packages strip it).
find_program(ZCG_OBJCOPY NAMES objcopy REQUIRED)
install(CODE "execute_process(COMMAND \"${ZCG_OBJCOPY}\" --remove-section=.comment
  \"\$ENV{DESTDIR}\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_BINDIR}/zcg\" COMMAND_ERROR_IS_FATAL ANY)")

set(CPACK_PACKAGE_NAME zcg)
set(CPACK_PACKAGE_VENDOR "Zentrix")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "pop-up reference for programmers over the shell")
# Debian wants the lines of the extended description under 80 columns.
set(CPACK_PACKAGE_DESCRIPTION "ZCG, the Zentrix Coder's Pocket Guide, runs your shell in the terminal
and stays out of its way: the shell's output reaches the terminal unchanged.
On a hot key (Alt+P unless chosen otherwise) it freezes whatever runs and
opens a small menu over it: an ASCII chart of all 256 codes of code page 437,
a number converter between binary, decimal, octal and hexadecimal, and a
chart of the text colours. Quit hands the screen back exactly as it was.

The same pages also print once, for scripts and pipes: zcg convert, zcg ascii
and zcg colors.")
set(CPACK_PACKAGE_CONTACT "Zentrix <zcg@zentrix.invalid>")
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION devel)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
# The package holds the program and its manual only, whatever else the
# build it comes from made.
set(CPACK_COMPONENTS_ALL Unspecified)
include(CPack)
