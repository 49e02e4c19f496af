# Where `cmake --install` puts the programs, and the packages CPack builds
# from the same install() rules: the Debian packages on Linux (`make
# package`), the NSIS installer and the portable zip on Windows (`make
# package-windows`). Each rule names its component: `window` for the window
# program and what belongs to it, `logger` for the logger and its service.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME pegelblick)
set(CPACK_PACKAGE_VENDOR "Pegelblick developers")
set(CPACK_PACKAGE_CONTACT "Pegelblick developers <pegelblick@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages get stripped programs; the build tree keeps their symbols.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Everything in one folder: the programs beside their documents.
  install(TARGETS pegelblick RUNTIME DESTINATION . COMPONENT window)
  install(TARGETS pegelblick-logger RUNTIME DESTINATION . COMPONENT logger)
  include(WindowsPackage)
else()
  install(TARGETS pegelblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  install(TARGETS pegelblick-logger RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT logger)
  include(DebianPackage)
endif()

include(CPack)
