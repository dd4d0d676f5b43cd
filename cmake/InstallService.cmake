# Run by `cmake --install` (cmake/Install.cmake): writes the wallpaper's systemd user
# service with ExecStart naming skyvale in the prefix being installed to, and installs it
# into lib/systemd/user there. Given skyvale_service_template, skyvale_service_written
# and skyvale_bindir (CMAKE_INSTALL_BINDIR, relative to the prefix or absolute).
if(IS_ABSOLUTE "${skyvale_bindir}")
  set(renderer "${skyvale_bindir}/skyvale")
else()
  set(renderer "${CMAKE_INSTALL_PREFIX}/${skyvale_bindir}/skyvale")
endif()
if(renderer MATCHES "\n")
  message(FATAL_ERROR "the install prefix holds a line break, which a systemd unit cannot name: ${renderer}")
endif()
# A plain path as it is; any other quoted, with what systemd would read otherwise escaped:
# \ and " inside quotes, and % (a specifier; systemd expands no variable in the command's
# own name).
if(renderer MATCHES "^[A-Za-z0-9/._+-]+$")
  set(SKYVALE_RENDERER_COMMAND "${renderer}")
else()
  string(REPLACE "\\" "\\\\" quoted "${renderer}")
  string(REPLACE "\"" "\\\"" quoted "${quoted}")
  string(REPLACE "%" "%%" quoted "${quoted}")
  set(SKYVALE_RENDERER_COMMAND "\"${quoted}\"")
endif()
configure_file("${skyvale_service_template}" "${skyvale_service_written}" @ONLY)
file(INSTALL DESTINATION "${CMAKE_INSTALL_PREFIX}/lib/systemd/user" TYPE FILE FILES "${skyvale_service_written}")
