# On Windows the program finds libusb0.dll only in its own folder or the
# system folder, never in the working directory. The simulated board is copied
# next to board_tests, which runs in a working directory without it. Listing
# the tests may have to boot wine first, hence the long discovery timeout.
target_sources(board_tests PRIVATE library_location_test.cpp)
add_custom_command(TARGET board_tests POST_BUILD
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:usbsim> $<TARGET_FILE_DIR:board_tests>
  VERBATIM)
gtest_discover_tests(board_tests WORKING_DIRECTORY ${CMAKE_BINARY_DIR} PROPERTIES LABELS wine DISCOVERY_MODE PRE_TEST
  DISCOVERY_TIMEOUT 120)

# A program in a folder without the library, run where the working directory
# holds one.
add_executable(board_tests_without_library library_not_beside_program_test.cpp)
target_link_libraries(board_tests_without_library PRIVATE pegelblick_board pegelblick_test_support)
set_target_properties(board_tests_without_library PROPERTIES
  RUNTIME_OUTPUT_DIRECTORY ${CMAKE_CURRENT_BINARY_DIR}/without_library)
add_dependencies(board_tests_without_library usbsim)
gtest_discover_tests(board_tests_without_library WORKING_DIRECTORY ${PEGELBLICK_SIM_DIR} PROPERTIES LABELS wine
  DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)
