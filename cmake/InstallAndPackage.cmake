# Where `cmake --install` puts the program on Linux, and the Debian package
# `make package` builds from the same rules.
include(GNUInstallDirs)

# udev reads /usr/lib/udev/rules.d (the package) and /etc/udev/rules.d; a
# /usr/local install can point this at the latter.
set(PEGELBLICK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the board's udev rule is installed")

install(TARGETS pegelblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/pegelblick.desktop
        DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
foreach(size IN LISTS PEGELBLICK_ICON_SIZES)
  install(FILES ${PEGELBLICK_ICON_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pegelblick.png)
endforeach()
install(FILES ${PEGELBLICK_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME pegelblick.svg)
install(FILES ${PROJECT_SOURCE_DIR}/resources/linux/60-pegelblick.rules DESTINATION ${PEGELBLICK_UDEV_RULES_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGE_NAME pegelblick)
set(CPACK_PACKAGE_VENDOR "Pegelblick developers")
set(CPACK_PACKAGE_CONTACT "Pegelblick developers <pegelblick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live display of an Olimexino board's ADC channel")
set(CPACK_PACKAGE_DESCRIPTION "Pegelblick watches channel 1 of the ADC on an Olimexino board over USB\n\
and shows it in volts or as the raw 10-bit value, with a sweeping strip chart.")
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Dependencies from the libraries the program links; libusb 0.1 is loaded at
# run time and only recommended: without it the board reads as not found.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libusb-0.1-4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/linux/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
include(CPack)
