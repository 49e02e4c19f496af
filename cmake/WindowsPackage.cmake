# `package_windows`: the NSIS installer pegelblick-<version>-setup.exe and the
# portable pegelblick-<version>-win64.zip, in <build>/package.
find_program(MAKENSIS makensis REQUIRED)
find_program(MINGW_STRIP ${MINGW_TRIPLET}-strip REQUIRED)

# The licence goes along when the source tree has one.
set(PEGELBLICK_LICENCE "")
foreach(name LICENSE LICENSE.txt LICENSE.md COPYING)
  if(NOT PEGELBLICK_LICENCE AND EXISTS ${PROJECT_SOURCE_DIR}/${name})
    set(PEGELBLICK_LICENCE ${PROJECT_SOURCE_DIR}/${name})
  endif()
endforeach()

set(PEGELBLICK_PUBLISHER "Pegelblick developers")
set(PEGELBLICK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
add_custom_target(package_windows
  COMMAND ${CMAKE_COMMAND}
    -DPROGRAM=$<TARGET_FILE:pegelblick>
    -DVERSION=${PROJECT_VERSION}
    -DPUBLISHER=${PEGELBLICK_PUBLISHER}
    -DREADME=${PROJECT_SOURCE_DIR}/README.md
    -DLICENCE=${PEGELBLICK_LICENCE}
    -DICON=${PROJECT_SOURCE_DIR}/resources/icon.ico
    -DNSIS_SCRIPT=${PROJECT_SOURCE_DIR}/resources/windows/pegelblick.nsi
    -DMAKENSIS=${MAKENSIS}
    -DSTRIP=${MINGW_STRIP}
    -DOUTPUT_DIR=${PEGELBLICK_PACKAGE_DIR}
    -P ${PROJECT_SOURCE_DIR}/cmake/MakeWindowsPackages.cmake
  DEPENDS pegelblick
  COMMENT "Packaging the Windows installer and the portable zip"
  VERBATIM)
