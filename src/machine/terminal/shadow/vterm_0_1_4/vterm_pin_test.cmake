# Configures the whole tree with pkg-config seeing only a libvterm of
# another version, and fails unless that configure fails on the version.
#   cmake -DSOURCE=<checkout> -DWORK=<scratch folder> -P vterm_pin_test.cmake
if(NOT SOURCE OR NOT WORK)
  message(FATAL_ERROR "usage: cmake -DSOURCE=<checkout> -DWORK=<scratch> -P vterm_pin_test.cmake")
endif()
file(REMOVE_RECURSE "${WORK}")
file(MAKE_DIRECTORY "${WORK}/pkgconfig")
file(WRITE "${WORK}/pkgconfig/vterm.pc"
  "prefix=/usr\nlibdir=/usr/lib\nincludedir=/usr/include\n\n"
  "Name: vterm\nDescription: another version\nVersion: 0.3.3\n"
  "Libs: -L\${libdir} -lvterm\nCflags: -I\${includedir}\n")
set(ENV{PKG_CONFIG_LIBDIR} "${WORK}/pkgconfig")
set(ENV{PKG_CONFIG_PATH} "")
execute_process(
  COMMAND ${CMAKE_COMMAND} -S "${SOURCE}" -B "${WORK}/build" -DZCG_TESTS=OFF
  RESULT_VARIABLE result OUTPUT_VARIABLE out ERROR_VARIABLE err)
if(result EQUAL 0)
  message(FATAL_ERROR "the configure took libvterm 0.3.3")
endif()
if(NOT "${out}${err}" MATCHES "vterm=0\\.1\\.4")
  message(FATAL_ERROR "the configure failed, but not on libvterm's version:\n${out}${err}")
endif()
message(STATUS "the configure refused libvterm 0.3.3")
