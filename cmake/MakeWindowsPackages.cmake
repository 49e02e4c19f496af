# Script mode, run by the package_windows target (cmake/WindowsPackage.cmake):
# strips a copy of the program, then builds the installer and the portable zip
# from the same files.
set(base pegelblick-${VERSION})
set(stage ${OUTPUT_DIR}/${base}-win64)
file(REMOVE_RECURSE ${stage})
file(MAKE_DIRECTORY ${stage})

execute_process(COMMAND ${STRIP} -o ${stage}/pegelblick.exe ${PROGRAM} COMMAND_ERROR_IS_FATAL ANY)
file(COPY_FILE ${README} ${stage}/README.md)
set(licence_defines "")
if(LICENCE)
  get_filename_component(licence_name ${LICENCE} NAME)
  file(COPY_FILE ${LICENCE} ${stage}/${licence_name})
  set(licence_defines -DLICENCE=${stage}/${licence_name} -DLICENCE_NAME=${licence_name})
else()
  message(WARNING "no licence file in the source tree: the packages go without one")
endif()

file(SIZE ${stage}/pegelblick.exe program_bytes)
math(EXPR size_kb "${program_bytes} / 1024 + 64")

set(installer ${OUTPUT_DIR}/${base}-setup.exe)
execute_process(
  COMMAND ${MAKENSIS} -V2 -NOCD
    -DVERSION=${VERSION} -DPUBLISHER=${PUBLISHER} -DSIZE_KB=${size_kb}
    -DPROGRAM=${stage}/pegelblick.exe -DREADME=${stage}/README.md ${licence_defines}
    -DICON=${ICON} -DOUTFILE=${installer} ${NSIS_SCRIPT}
  COMMAND_ERROR_IS_FATAL ANY)

set(zip ${OUTPUT_DIR}/${base}-win64.zip)
file(REMOVE ${zip})
execute_process(COMMAND ${CMAKE_COMMAND} -E tar cf ${zip} --format=zip ${base}-win64
  WORKING_DIRECTORY ${OUTPUT_DIR} COMMAND_ERROR_IS_FATAL ANY)

foreach(package ${installer} ${zip})
  file(SIZE ${package} bytes)
  message(STATUS "${package}: ${bytes} bytes")
endforeach()
