# The Windows packages, built by CPack from the install() rules: the NSIS
# installer pegelblick-<version>-setup.exe (Program Files, a Start-menu
# shortcut with the window program's icon, an uninstaller registered with
# Windows) and the portable pegelblick-<version>-win64.zip, both in
# <build>/package, each with the window program and the console logger.
find_program(MAKENSIS makensis REQUIRED)

install(FILES ${PROJECT_SOURCE_DIR}/README.md ${PROJECT_SOURCE_DIR}/LICENSE DESTINATION . COMPONENT window)

# The toolkit's translations of its own texts (stock buttons and dialogs),
# Debian's wx3.2-i18n catalogs, in locale/<language>/LC_MESSAGES beside the
# program, where it looks for them.
set(wx_catalogs_dir /usr/share/locale)
file(GLOB wx_catalogs RELATIVE ${wx_catalogs_dir} ${wx_catalogs_dir}/*/LC_MESSAGES/wxstd-3.2.mo)
if(NOT wx_catalogs)
  message(FATAL_ERROR "The toolkit's catalogs are missing from ${wx_catalogs_dir}: install wx3.2-i18n")
endif()
foreach(catalog IN LISTS wx_catalogs)
  get_filename_component(catalog_folder ${catalog} DIRECTORY)
  install(FILES ${wx_catalogs_dir}/${catalog} DESTINATION locale/${catalog_folder} COMPONENT window)
endforeach()

set(CPACK_GENERATOR "NSIS;ZIP")
# One installer and one zip with both programs: the logger is small and has
# no Start-menu entry of its own, so a choice of components would only ask.
set(CPACK_MONOLITHIC_INSTALL ON)
set(CPACK_PACKAGE_FILE_NAME pegelblick-${PROJECT_VERSION}-win64)
# The installer's own name is set per generator there.
configure_file(${CMAKE_CURRENT_LIST_DIR}/WindowsPackageNames.cmake.in ${CMAKE_BINARY_DIR}/WindowsPackageNames.cmake
               @ONLY)
set(CPACK_PROJECT_CONFIG_FILE ${CMAKE_BINARY_DIR}/WindowsPackageNames.cmake)

# A 64-bit installer, so that it writes the 64-bit registry and Program Files
# (CPack puts the defines into the head of its script as they stand).
set(CPACK_NSIS_DEFINES "Target amd64-unicode")
set(CPACK_PACKAGE_INSTALL_DIRECTORY Pegelblick)
set(CPACK_PACKAGE_INSTALL_REGISTRY_KEY Pegelblick)
set(CPACK_NSIS_INSTALL_ROOT "$PROGRAMFILES64")
set(CPACK_NSIS_DISPLAY_NAME Pegelblick)
set(CPACK_NSIS_PACKAGE_NAME "Pegelblick ${PROJECT_VERSION}")
set(CPACK_NSIS_MUI_ICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_MUI_UNIICON ${PROJECT_SOURCE_DIR}/resources/icon.ico)
set(CPACK_NSIS_INSTALLED_ICON_NAME "pegelblick.exe,0")
set(CPACK_NSIS_UNINSTALL_NAME uninstall)
set(CPACK_NSIS_MANIFEST_DPI_AWARE ON)
# The shortcut straight in the Start menu's program list, and a quiet
# uninstall for software managers.
set(CPACK_NSIS_EXTRA_INSTALL_COMMANDS "
  CreateShortCut '$SMPROGRAMS\\\\Pegelblick.lnk' '$INSTDIR\\\\pegelblick.exe' '' '$INSTDIR\\\\pegelblick.exe' 0
  WriteRegStr SHCTX 'Software\\\\Microsoft\\\\Windows\\\\CurrentVersion\\\\Uninstall\\\\Pegelblick' \\
    'QuietUninstallString' '\\\"$INSTDIR\\\\uninstall.exe\\\" /S'")
set(CPACK_NSIS_EXTRA_UNINSTALL_COMMANDS "
  Delete '$SMPROGRAMS\\\\Pegelblick.lnk'")

# Each generator strips its own copy of the program, and strip stamps a PE
# file with the time of stripping unless SOURCE_DATE_EPOCH says otherwise:
# with the release date, the installer and the zip carry the same program.
execute_process(COMMAND date -u -d "${PEGELBLICK_RELEASE_DATE} 12:00" +%s
                OUTPUT_VARIABLE release_epoch OUTPUT_STRIP_TRAILING_WHITESPACE COMMAND_ERROR_IS_FATAL ANY)

# `package_windows`: both packages, and the zip unpacked beside them.
set(PEGELBLICK_PACKAGE_DIR ${CMAKE_BINARY_DIR}/package)
add_custom_target(package_windows
  COMMAND ${CMAKE_COMMAND} -E env SOURCE_DATE_EPOCH=${release_epoch}
          ${CMAKE_CPACK_COMMAND} --config ${CMAKE_BINARY_DIR}/CPackConfig.cmake -B ${PEGELBLICK_PACKAGE_DIR}
  COMMAND ${CMAKE_COMMAND} -E rm -rf ${PEGELBLICK_PACKAGE_DIR}/${CPACK_PACKAGE_FILE_NAME}
  COMMAND ${CMAKE_COMMAND} -E chdir ${PEGELBLICK_PACKAGE_DIR} ${CMAKE_COMMAND} -E tar xf ${CPACK_PACKAGE_FILE_NAME}.zip
  DEPENDS pegelblick pegelblick-logger
  COMMENT "Packaging the Windows installer and the portable zip"
  VERBATIM)
