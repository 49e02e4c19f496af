# GoogleTest for a cross build: Debian packages its libraries for the build
# machine only, so the test framework is compiled from Debian's sources with
# the cross compiler. It defines the GTest::gtest and GTest::gtest_main
# targets itself.
set(PEGELBLICK_GTEST_SOURCE /usr/src/googletest CACHE PATH "GoogleTest sources for cross builds")
set(BUILD_GMOCK OFF CACHE BOOL "" FORCE)
set(INSTALL_GTEST OFF CACHE BOOL "" FORCE)
add_subdirectory(${PEGELBLICK_GTEST_SOURCE} ${CMAKE_BINARY_DIR}/googletest EXCLUDE_FROM_ALL)
