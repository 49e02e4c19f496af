# The logger under wine: copied with the simulated board into a folder of its
# own, run by a test program beside it.
set(LOGGER_UNDER_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/program)
add_executable(logger_msw_tests logger_msw_test.cpp)
target_link_libraries(logger_msw_tests PRIVATE pegelblick_test_support ws2_32)
# Its --metrics test runs where the build has the listener.
target_compile_definitions(logger_msw_tests PRIVATE PEGELBLICK_METRICS_SERVER=$<BOOL:${PEGELBLICK_METRICS_SERVER}>)
set_target_properties(logger_msw_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${LOGGER_UNDER_TEST_DIR})
# Copied on every build, so that the test never runs an old copy.
add_custom_target(logger_test_files ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pegelblick-logger> $<TARGET_FILE:usbsim>
          ${LOGGER_UNDER_TEST_DIR}
  VERBATIM)
add_dependencies(logger_test_files pegelblick-logger usbsim logger_msw_tests)
# They share one simulated board beside the logger: one at a time.
gtest_discover_tests(logger_msw_tests PROPERTIES LABELS wine RESOURCE_LOCK logger_msw_board DISCOVERY_MODE PRE_TEST DISCOVERY_TIMEOUT 120)

# A console program that draws nothing.
add_test(NAME logger_console_program
  COMMAND ${CMAKE_CURRENT_SOURCE_DIR}/check_windows_console_program.sh $<TARGET_FILE:pegelblick-logger>)
set_tests_properties(logger_console_program PROPERTIES LABELS package)
