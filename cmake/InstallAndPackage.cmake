# Where `cmake --install` puts the program, and the packages CPack builds from
# the same install() rules: the Debian package on Linux (`make package`), the
# NSIS installer and the portable zip on Windows (`make package-windows`).
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME pegelblick)
set(CPACK_PACKAGE_VENDOR "Pegelblick developers")
set(CPACK_PACKAGE_CONTACT "Pegelblick developers <pegelblick@example.org>")
set(CPACK_PACKAGE_DESCRIPTION_SUMMARY "live display of an Olimexino board's ADC channel")
set(CPACK_PACKAGE_DESCRIPTION "Pegelblick watches channel 1 of the ADC on an Olimexino board over USB\n\
and shows it in volts or as the raw 10-bit value, with a sweeping strip chart.")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages get a stripped program; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Everything in one folder: the program beside its documents.
  install(TARGETS pegelblick RUNTIME DESTINATION .)
  include(WindowsPackage)
else()
  install(TARGETS pegelblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR})
  include(DebianPackage)
endif()

include(CPack)
