# Installing: `cmake --install build --prefix /usr` lays out what a Debian system expects
# (the X11 module where the saver daemon looks for modules, x11/CMakeLists.txt), and
# `cpack -G DEB` in the build folder makes skyvale_<version>_<arch>.deb of whatever was
# built, its library dependencies found by dpkg-shlibdeps.
include(GNUInstallDirs)
set(packaging ${CMAKE_SOURCE_DIR}/packaging)
set(generated ${CMAKE_BINARY_DIR}/packaging)
set(SKYVALE_VERSION ${PROJECT_VERSION})
set(compressed)
foreach(file skyvale.1 changelog)
  configure_file(${packaging}/${file} ${generated}/${file} @ONLY)
  # Compressed the way Debian compresses documentation: no name or time stamp inside.
  add_custom_command(OUTPUT ${generated}/${file}.gz
    COMMAND gzip -9nkf ${generated}/${file}
    DEPENDS ${generated}/${file} VERBATIM)
  list(APPEND compressed ${generated}/${file}.gz)
endforeach()
add_custom_target(skyvale_packaging_files ALL DEPENDS ${compressed})

install(TARGETS skyvale RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${generated}/skyvale.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
# The picture of the day as a user's wallpaper: systemctl --user enable --now skyvale-wallpaper.timer
# The service names the renderer at the prefix installed to, which `cmake --install --prefix`
# chooses only then: it is written as it is installed.
install(CODE "set(skyvale_service_template \"${packaging}/skyvale-wallpaper.service.in\")
  set(skyvale_service_written \"${generated}/install/skyvale-wallpaper.service\")
  set(skyvale_bindir \"${CMAKE_INSTALL_BINDIR}\")
  include(\"${CMAKE_SOURCE_DIR}/cmake/InstallService.cmake\")")
install(FILES ${packaging}/skyvale-wallpaper.timer DESTINATION lib/systemd/user)
install(FILES ${packaging}/copyright DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyvale)
install(FILES ${generated}/changelog.gz DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/skyvale RENAME changelog.gz)
# The software centres' entry (AppStream), and a menu entry that shows the pictures in the X11
# module's window of its own. The entry names the module where it is installed: the prefix is
# the install's (cpack installs to /usr), so the file is written when it is installed.
set(SKYVALE_APP_ID org.example.skyvale.Skyvale)
install(FILES ${packaging}/${SKYVALE_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
if(TARGET skyvale-x11)
  install(CODE "
    set(SKYVALE_X11_MODULE \"\${CMAKE_INSTALL_PREFIX}/${CMAKE_INSTALL_LIBEXECDIR}/xscreensaver/skyvale-x11\")
    configure_file(${packaging}/${SKYVALE_APP_ID}.desktop.in ${generated}/${SKYVALE_APP_ID}.desktop @ONLY)")
  install(FILES ${generated}/${SKYVALE_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
  # Its icon, from picture 12345: skyvale render 12345 --size 320x240 -o p.png &&
  # convert p.png -crop 240x240+70+0 +repage -resize 128x128 -strip packaging/${SKYVALE_APP_ID}.png
  install(FILES ${packaging}/${SKYVALE_APP_ID}.png DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/128x128/apps)
endif()

set(CPACK_PACKAGE_NAME skyvale)
set(CPACK_PACKAGE_VERSION ${PROJECT_VERSION})
set(CPACK_PACKAGE_VENDOR "Skyvale developers")
set(CPACK_PACKAGE_CONTACT "Skyvale developers <maintainers@skyvale.invalid>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "imaginary space landscapes: renderer and X11 and Wayland screen savers")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_STRIP_FILES ON)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_SECTION graphics)
set(CPACK_DEBIAN_PACKAGE_PRIORITY optional)
set(CPACK_DEBIAN_PACKAGE_SUGGESTS "xscreensaver, xsecurelock")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
set(CPACK_DEBIAN_PACKAGE_DESCRIPTION "Skyvale paints imaginary space landscapes: a day or night sky, a galaxy,
comets, suns, a large planet and cratered moons, clouds, and one of four
landscapes. Each of its 32768 pictures is fully determined by its number.
.
This package holds the skyvale renderer, which writes pictures as BMP or PNG
files; skyvale-x11, a screen saver module for the X11 saver daemon; and
skyvale-wayland, a screen saver and moving background for Wayland compositors
with the layer-shell.")
set(CPACK_GENERATOR DEB)
include(CPack)
