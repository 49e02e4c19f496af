# Where `cmake --install` puts the rest on Linux, and the two Debian packages
# `make package` builds from the same rules (cmake/InstallAndPackage.cmake):
# `pegelblick`, the window (component window), and `pegelblick-logger`, the
# logger and its service (component logger), which needs no desktop library.

# udev reads /usr/lib/udev/rules.d (the packages) and /etc/udev/rules.d; a
# /usr/local install can point this at the latter.
set(PEGELBLICK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the board's udev rule is installed")
# Debian 12 keeps the system's units in /lib/systemd/system (pkg-config
# systemd --variable=systemdsystemunitdir); a /usr/local install can use
# /etc/systemd/system.
set(PEGELBLICK_SYSTEMD_UNIT_DIR "/lib/systemd/system" CACHE STRING "Where the logger's systemd unit is installed")

set(linux_dir ${PROJECT_SOURCE_DIR}/resources/linux)
set(generated_dir ${CMAKE_BINARY_DIR}/linux)

# The changelog, the man pages and the metainfo carry the version and its
# release date. The packages want the first two compressed the Debian way
# (best compression, no name or time stamp).
execute_process(COMMAND date -u -R -d "${PEGELBLICK_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PEGELBLICK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${linux_dir}/changelog.in ${generated_dir}/changelog @ONLY)
# Both programs publish alike: one text of the switches and one section.
file(READ ${linux_dir}/publishing-options.man PEGELBLICK_MAN_PUBLISHING_OPTIONS)
file(READ ${linux_dir}/publishing.man PEGELBLICK_MAN_PUBLISHING)
# The quantity's switches, a text of their own for the same reason.
file(READ ${linux_dir}/quantity-options.man PEGELBLICK_MAN_QUANTITY_OPTIONS)
# The limits and alarms, the same.
file(READ ${linux_dir}/alarm-options.man PEGELBLICK_MAN_ALARM_OPTIONS)
configure_file(${linux_dir}/pegelblick.1.in ${generated_dir}/pegelblick.1 @ONLY)
configure_file(${linux_dir}/pegelblick-logger.1.in ${generated_dir}/pegelblick-logger.1 @ONLY)
configure_file(${linux_dir}/${PEGELBLICK_APP_ID}.metainfo.xml.in ${generated_dir}/${PEGELBLICK_APP_ID}.metainfo.xml @ONLY)
set(compressed_docs "")
foreach(doc changelog pegelblick.1 pegelblick-logger.1)
  add_custom_command(OUTPUT ${generated_dir}/${doc}.gz
                     COMMAND gzip -9nkf ${generated_dir}/${doc}
                     DEPENDS ${generated_dir}/${doc}
                     VERBATIM)
  list(APPEND compressed_docs ${generated_dir}/${doc}.gz)
endforeach()
add_custom_target(pegelblick_compressed_docs ALL DEPENDS ${compressed_docs})

# Each package carries its own copyright and changelog, and the board's
# udev rule: the same rule under two names, since dpkg lets no two packages
# own one file; with both installed, udev applies the same settings twice.
foreach(package pegelblick pegelblick-logger)
  if(package STREQUAL pegelblick)
    set(component window)
  else()
    set(component logger)
  endif()
  install(FILES ${linux_dir}/copyright ${generated_dir}/changelog.gz
          DESTINATION ${CMAKE_INSTALL_DATADIR}/doc/${package} COMPONENT ${component})
  install(FILES ${generated_dir}/${package}.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1 COMPONENT ${component})
  install(FILES ${linux_dir}/60-pegelblick.rules DESTINATION ${PEGELBLICK_UDEV_RULES_DIR}
          RENAME 60-${package}.rules COMPONENT ${component})
endforeach()

# The window: desktop entry, metainfo and icons. Software centres match the
# metainfo to the desktop entry by the same id.
install(FILES ${linux_dir}/${PEGELBLICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications
        COMPONENT window)
install(FILES ${generated_dir}/${PEGELBLICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo
        COMPONENT window)
foreach(size IN LISTS PEGELBLICK_ICON_SIZES)
  install(FILES ${PEGELBLICK_ICON_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pegelblick.png
          COMPONENT window)
endforeach()
install(FILES ${PEGELBLICK_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME pegelblick.svg COMPONENT window)

# The logger's service and its settings, a conffile.
install(FILES ${linux_dir}/pegelblick-logger.service DESTINATION ${PEGELBLICK_SYSTEMD_UNIT_DIR} COMPONENT logger)
install(FILES ${linux_dir}/pegelblick-logger.default DESTINATION /etc/default RENAME pegelblick-logger
        COMPONENT logger)

set(CPACK_GENERATOR DEB)
set(CPACK_DEB_COMPONENT_INSTALL ON)
# Exactly these two packages; an install rule without a component would
# otherwise make a third.
set(CPACK_COMPONENTS_ALL window logger)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SOURCE pegelblick)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Dependencies from the libraries each program links; libusb 0.1 is loaded
# at run time and only recommended: without it the board reads as not found.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libusb-0.1-4")
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)

set(CPACK_DEBIAN_WINDOW_PACKAGE_NAME pegelblick)
set(CPACK_DEBIAN_WINDOW_DESCRIPTION "live display of an Olimexino board's ADC channel
Pegelblick watches channel 1 of the ADC on an Olimexino board over USB
and shows it in volts or as the raw 10-bit value, with a sweeping strip chart.")
# The toolkit's translations too: without them its dialogs and buttons are English.
set(CPACK_DEBIAN_WINDOW_PACKAGE_RECOMMENDS "libusb-0.1-4, wx3.2-i18n")
set(CPACK_DEBIAN_WINDOW_PACKAGE_CONTROL_EXTRA ${linux_dir}/debian/pegelblick/postinst)

set(CPACK_DEBIAN_LOGGER_PACKAGE_NAME pegelblick-logger)
set(CPACK_DEBIAN_LOGGER_DESCRIPTION "records an Olimexino board's ADC channel, without a window
pegelblick-logger samples channel 1 of the ADC on an Olimexino board over USB
ten times a second and writes each reading as a CSV row, to standard output or
into one file per day. It needs no display and no desktop libraries.
.
The package brings a systemd service, pegelblick-logger.service, that records
into /var/lib/pegelblick once enabled; it is not enabled on installation.")
set(CPACK_DEBIAN_LOGGER_PACKAGE_CONTROL_EXTRA
    "${linux_dir}/debian/pegelblick-logger/postinst;${linux_dir}/debian/pegelblick-logger/prerm;${linux_dir}/debian/pegelblick-logger/postrm;${linux_dir}/debian/pegelblick-logger/conffiles")
