# Where `cmake --install` puts the program, and the packages CPack builds
# from the same install() rules: the Debian package on Linux (`make
# package`), the NSIS installer and the portable zip on Windows (`make
# package-windows`). Each rule names its component: `window` for the window
# program and what belongs to it.
include(GNUInstallDirs)

set(CPACK_PACKAGE_NAME pegelblick)
set(CPACK_PACKAGE_VENDOR "Pegelblick developers")
set(CPACK_PACKAGE_CONTACT "Pegelblick developers <pegelblick@example.org>")
set(CPACK_RESOURCE_FILE_LICENSE ${PROJECT_SOURCE_DIR}/LICENSE)
# The packages get a stripped program; the build tree keeps its symbols.
set(CPACK_STRIP_FILES ON)

if(WIN32)
  # Everything in one folder: the program beside its documents.
  install(TARGETS pegelblick RUNTIME DESTINATION . COMPONENT window)
  include(WindowsPackage)
else()
  install(TARGETS pegelblick RUNTIME DESTINATION ${CMAKE_INSTALL_BINDIR} COMPONENT window)
  include(DebianPackage)
endif()

include(CPack)
