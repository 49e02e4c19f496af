# wxWidgets 3.2 (core and base) as one target, pegelblick_wxwidgets, that the
# window, its tests and the benchmarks link. Its headers count as system
# headers, so that this project's warnings stop at them.
find_package(wxWidgets 3.2 REQUIRED COMPONENTS core base)
if(WIN32)
  # The program is made a window program by its WIN32 flag; the test programs
  # linking the toolkit stay console programs.
  list(FILTER wxWidgets_LIBRARIES EXCLUDE REGEX "^-mwindows$|subsystem,windows")
endif()

add_library(pegelblick_wxwidgets INTERFACE)
target_include_directories(pegelblick_wxwidgets SYSTEM INTERFACE ${wxWidgets_INCLUDE_DIRS})
target_compile_definitions(pegelblick_wxwidgets INTERFACE
  ${wxWidgets_DEFINITIONS} "$<$<CONFIG:Debug>:${wxWidgets_DEFINITIONS_DEBUG}>")
target_compile_options(pegelblick_wxwidgets INTERFACE ${wxWidgets_CXX_FLAGS})
target_link_directories(pegelblick_wxwidgets INTERFACE ${wxWidgets_LIBRARY_DIRS})
target_link_libraries(pegelblick_wxwidgets INTERFACE ${wxWidgets_LIBRARIES})
