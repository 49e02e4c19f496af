# Cross-builds for 64-bit Windows with Debian's mingw-w64 and runs the results
# under wine. The posix thread model is needed for std::thread and GoogleTest;
# -static keeps the C++ runtime and winpthread inside every .exe and .dll, so
# nothing but the system DLLs has to be found at run time.
set(CMAKE_SYSTEM_NAME Windows)
set(CMAKE_SYSTEM_PROCESSOR x86_64)

set(MINGW_TRIPLET x86_64-w64-mingw32)
set(CMAKE_C_COMPILER ${MINGW_TRIPLET}-gcc-posix)
set(CMAKE_CXX_COMPILER ${MINGW_TRIPLET}-g++-posix)
set(CMAKE_RC_COMPILER ${MINGW_TRIPLET}-windres)

set(CMAKE_FIND_ROOT_PATH /usr/${MINGW_TRIPLET})
# wxWidgets for Windows is installed outside the cross sysroot (tools/build-wxmsw).
if(wxWidgets_CONFIG_EXECUTABLE)
  get_filename_component(wxmsw_prefix ${wxWidgets_CONFIG_EXECUTABLE} DIRECTORY)
  get_filename_component(wxmsw_prefix ${wxmsw_prefix} DIRECTORY)
  list(APPEND CMAKE_FIND_ROOT_PATH ${wxmsw_prefix})
endif()
set(CMAKE_FIND_ROOT_PATH_MODE_PROGRAM NEVER)
set(CMAKE_FIND_ROOT_PATH_MODE_LIBRARY ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_INCLUDE ONLY)
set(CMAKE_FIND_ROOT_PATH_MODE_PACKAGE ONLY)

set(CMAKE_EXE_LINKER_FLAGS_INIT -static)
set(CMAKE_SHARED_LINKER_FLAGS_INIT -static)

# Test programs (and GoogleTest's test discovery) run under wine, with a wine
# prefix of the build folder's own.
get_filename_component(tools_dir ${CMAKE_CURRENT_LIST_DIR}/../tools ABSOLUTE)
set(CMAKE_CROSSCOMPILING_EMULATOR ${tools_dir}/wine-run ${CMAKE_BINARY_DIR}/wine-prefix)
