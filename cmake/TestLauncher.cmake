# pegelblick_test_launcher(TARGET COMMAND [ARGS...]): CTest runs the target's
# tests, and GoogleTest's listing of them, through COMMAND. CMake 3.29 made
# TEST_LAUNCHER the property for this; before it CROSSCOMPILING_EMULATOR
# served, which from 3.29 on (policy CMP0158) applies to cross builds only.
function(pegelblick_test_launcher target)
  if(CMAKE_VERSION VERSION_GREATER_EQUAL 3.29)
    set_property(TARGET ${target} PROPERTY TEST_LAUNCHER ${ARGN})
  else()
    set_property(TARGET ${target} PROPERTY CROSSCOMPILING_EMULATOR ${ARGN})
  endif()
endfunction()

# pegelblick_tests_on_virtual_display(TARGET): each of the target's tests runs
# on a virtual X display of its own (tools/with-xvfb), which ends with the
# test together with whatever the test left running.
function(pegelblick_tests_on_virtual_display target)
  pegelblick_test_launcher(${target} ${PROJECT_SOURCE_DIR}/tools/with-xvfb)
endfunction()
