# Where `cmake --install` puts the rest on Linux, and the Debian package
# `make package` builds from the same rules (cmake/InstallAndPackage.cmake).

# udev reads /usr/lib/udev/rules.d (the package) and /etc/udev/rules.d; a
# /usr/local install can point this at the latter.
set(PEGELBLICK_UDEV_RULES_DIR "lib/udev/rules.d" CACHE STRING "Where the board's udev rule is installed")

set(linux_dir ${PROJECT_SOURCE_DIR}/resources/linux)
set(generated_dir ${CMAKE_BINARY_DIR}/linux)
set(doc_dir ${CMAKE_INSTALL_DATADIR}/doc/pegelblick)

# The changelog, the man page and the metainfo carry the version and its
# release date. The package wants the first two compressed the Debian way
# (best compression, no name or time stamp).
execute_process(COMMAND date -u -R -d "${PEGELBLICK_RELEASE_DATE} 12:00"
                OUTPUT_VARIABLE PEGELBLICK_RELEASE_DATE_RFC2822 OUTPUT_STRIP_TRAILING_WHITESPACE
                COMMAND_ERROR_IS_FATAL ANY)
configure_file(${linux_dir}/changelog.in ${generated_dir}/changelog @ONLY)
configure_file(${linux_dir}/pegelblick.1.in ${generated_dir}/pegelblick.1 @ONLY)
configure_file(${linux_dir}/${PEGELBLICK_APP_ID}.metainfo.xml.in ${generated_dir}/${PEGELBLICK_APP_ID}.metainfo.xml @ONLY)
set(compressed_docs "")
foreach(doc changelog pegelblick.1)
  add_custom_command(OUTPUT ${generated_dir}/${doc}.gz
                     COMMAND gzip -9nkf ${generated_dir}/${doc}
                     DEPENDS ${generated_dir}/${doc}
                     VERBATIM)
  list(APPEND compressed_docs ${generated_dir}/${doc}.gz)
endforeach()
add_custom_target(pegelblick_compressed_docs ALL DEPENDS ${compressed_docs})

install(FILES ${generated_dir}/pegelblick.1.gz DESTINATION ${CMAKE_INSTALL_MANDIR}/man1)
install(FILES ${linux_dir}/copyright ${generated_dir}/changelog.gz DESTINATION ${doc_dir})
# Software centres match the metainfo to the desktop entry by the same id.
install(FILES ${linux_dir}/${PEGELBLICK_APP_ID}.desktop DESTINATION ${CMAKE_INSTALL_DATADIR}/applications)
install(FILES ${generated_dir}/${PEGELBLICK_APP_ID}.metainfo.xml DESTINATION ${CMAKE_INSTALL_DATADIR}/metainfo)
foreach(size IN LISTS PEGELBLICK_ICON_SIZES)
  install(FILES ${PEGELBLICK_ICON_DIR}/icon-${size}.png
          DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/${size}x${size}/apps RENAME pegelblick.png)
endforeach()
install(FILES ${PEGELBLICK_ICON_SVG}
        DESTINATION ${CMAKE_INSTALL_DATADIR}/icons/hicolor/scalable/apps RENAME pegelblick.svg)
install(FILES ${linux_dir}/60-pegelblick.rules DESTINATION ${PEGELBLICK_UDEV_RULES_DIR})

set(CPACK_GENERATOR DEB)
set(CPACK_PACKAGING_INSTALL_PREFIX /usr)
set(CPACK_DEBIAN_FILE_NAME DEB-DEFAULT)
set(CPACK_DEBIAN_PACKAGE_SECTION electronics)
# Dependencies from the libraries the program links; libusb 0.1 is loaded at
# run time and only recommended: without it the board reads as not found.
# The toolkit's translations are recommended too: without them its dialogs
# and buttons are English.
set(CPACK_DEBIAN_PACKAGE_SHLIBDEPS ON)
set(CPACK_DEBIAN_PACKAGE_RECOMMENDS "libusb-0.1-4, wx3.2-i18n")
set(CPACK_DEBIAN_PACKAGE_CONTROL_EXTRA ${PROJECT_SOURCE_DIR}/resources/linux/postinst)
set(CPACK_DEBIAN_PACKAGE_CONTROL_STRICT_PERMISSION ON)
