# The Windows resources: the icon "icon" (resources/pegelblick.rc) and the
# toolkit's own, with the manifest for the system's visual styles. They go into
# the program, and into every test program that shows its window, since the
# icon is looked up by name in the running program.
enable_language(RC)
add_library(pegelblick_resources OBJECT ${PROJECT_SOURCE_DIR}/resources/pegelblick.rc)
target_include_directories(pegelblick_resources PRIVATE ${PROJECT_SOURCE_DIR}/resources ${wxWidgets_INCLUDE_DIRS})
set_property(SOURCE ${PROJECT_SOURCE_DIR}/resources/pegelblick.rc APPEND PROPERTY OBJECT_DEPENDS
  ${PROJECT_SOURCE_DIR}/resources/icon.ico)

target_sources(pegelblick PRIVATE $<TARGET_OBJECTS:pegelblick_resources>)
# A window program: no console window of its own.
set_target_properties(pegelblick PROPERTIES WIN32_EXECUTABLE ON)
