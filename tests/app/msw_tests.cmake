# The window under wine. All window tests share one virtual display and a wine
# prefix of their own (tools/wine-display), started before the first and ended
# after the last; they take turns on the display, since they read the screen
# back and click on it.
set(WINE_DISPLAY ${PROJECT_SOURCE_DIR}/tools/wine-display)
set(WINE_WINDOW_PREFIX ${CMAKE_BINARY_DIR}/wine-prefix-windows)
add_test(NAME wine_display_start COMMAND ${WINE_DISPLAY} ${WINE_WINDOW_PREFIX} start)
add_test(NAME wine_display_stop COMMAND ${WINE_DISPLAY} ${WINE_WINDOW_PREFIX} stop)
set_tests_properties(wine_display_start PROPERTIES FIXTURES_SETUP wine_display TIMEOUT 120 LABELS wine)
set_tests_properties(wine_display_stop PROPERTIES FIXTURES_CLEANUP wine_display LABELS wine)

function(pegelblick_add_wine_window_test name)
  add_test(NAME ${name} COMMAND ${WINE_DISPLAY} ${WINE_WINDOW_PREFIX} run ${ARGN})
  set_tests_properties(${name} PROPERTIES FIXTURES_REQUIRED wine_display RESOURCE_LOCK wine_display TIMEOUT 300
    LABELS wine)
endfunction()

# In-process: the window's own code, with the icon "icon" from the program's
# resources and libusb0.dll beside the test program, where Windows looks for it.
target_sources(window_tests PRIVATE $<TARGET_OBJECTS:pegelblick_resources> display_scale_change_test.cpp
  accessibility_msw_test.cpp)
foreach(group MainFrameTest SamplingTest ChartTest KeyboardTest DisplayScaleChangeTest MsaaTest)
  pegelblick_add_wine_window_test(window_tests.${group} $<TARGET_FILE:window_tests> --gtest_filter=${group}.*)
endforeach()
# The history window at 100 % and at 200 %, with the recordings' fixtures in
# Berlin's time, which wine takes as the system's time zone.
target_sources(window_tests PRIVATE history_msw_test.cpp ${PROJECT_SOURCE_DIR}/tests/history/system_time_zone_msw.cpp)
target_compile_definitions(window_tests PRIVATE HISTORY_FIXTURES="Z:${PROJECT_SOURCE_DIR}/tests/history/fixtures")
foreach(dpi 96 192)
  add_test(NAME window_tests.HistoryMswTest.At${dpi}Dpi
    COMMAND ${WINE_DISPLAY} ${WINE_WINDOW_PREFIX} run-at-dpi ${dpi} $<TARGET_FILE:window_tests>
            --gtest_filter=HistoryMswTest.*)
  set_tests_properties(window_tests.HistoryMswTest.At${dpi}Dpi PROPERTIES FIXTURES_REQUIRED wine_display
    RESOURCE_LOCK wine_display TIMEOUT 300 LABELS wine ENVIRONMENT "TZ=Europe/Berlin")
endforeach()
# The keyboard once more on a display scaled to 150 %.
add_test(NAME window_tests.KeyboardTest.At144Dpi
  COMMAND ${WINE_DISPLAY} ${WINE_WINDOW_PREFIX} run-at-dpi 144 $<TARGET_FILE:window_tests> --gtest_filter=KeyboardTest.*)
set_tests_properties(window_tests.KeyboardTest.At144Dpi PROPERTIES FIXTURES_REQUIRED wine_display
  RESOURCE_LOCK wine_display TIMEOUT 300 LABELS wine)

# From outside: the unchanged program, copied with the simulated board into a
# folder of its own, driven by a probe program beside it.
set(PROGRAM_UNDER_TEST_DIR ${CMAKE_CURRENT_BINARY_DIR}/program)
add_executable(program_window_tests program_window_test.cpp)
target_link_libraries(program_window_tests PRIVATE pegelblick_test_support comctl32)
set_target_properties(program_window_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROGRAM_UNDER_TEST_DIR})
pegelblick_add_wine_window_test(program_window_tests $<TARGET_FILE:program_window_tests>)

# Recording with the unchanged program, from the same folder.
add_executable(recording_msw_tests recording_msw_test.cpp)
target_link_libraries(recording_msw_tests PRIVATE pegelblick_test_support)
target_compile_definitions(recording_msw_tests PRIVATE HISTORY_FIXTURES="Z:${PROJECT_SOURCE_DIR}/tests/history/fixtures")
set_target_properties(recording_msw_tests PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${PROGRAM_UNDER_TEST_DIR})
pegelblick_add_wine_window_test(recording_msw_tests $<TARGET_FILE:recording_msw_tests>)

# Copied on every build, so that neither test runs against an old copy.
add_custom_target(window_test_files ALL
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:usbsim> $<TARGET_FILE_DIR:window_tests>
  COMMAND ${CMAKE_COMMAND} -E copy_if_different $<TARGET_FILE:pegelblick> $<TARGET_FILE:usbsim>
          ${PROGRAM_UNDER_TEST_DIR}
  VERBATIM)
add_dependencies(window_test_files usbsim pegelblick window_tests program_window_tests recording_msw_tests)

# The program needs nothing but Windows' own DLLs.
add_test(NAME program_imports
  COMMAND ${PROJECT_SOURCE_DIR}/tests/packaging/check_windows_imports.sh $<TARGET_FILE:pegelblick>)
set_tests_properties(program_imports PROPERTIES LABELS package)
