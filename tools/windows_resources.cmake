# The Windows resource script (the icon "icon") is compiled on every Windows
# build, also where the window itself is not built, so that a broken script
# shows up in the cross build too. It goes into the program when there is one.
set(PEGELBLICK_RC ${PROJECT_SOURCE_DIR}/resources/pegelblick.rc)
if(EXISTS ${PEGELBLICK_RC})
  enable_language(RC)
  add_library(pegelblick_resources OBJECT ${PEGELBLICK_RC})
  target_include_directories(pegelblick_resources PRIVATE
    ${PROJECT_SOURCE_DIR}/resources ${PROJECT_BINARY_DIR}/resources)
  if(TARGET pegelblick)
    get_target_property(app_sources pegelblick SOURCES)
    list(FILTER app_sources INCLUDE REGEX "\\.rc$")
    if(NOT app_sources)
      target_sources(pegelblick PRIVATE $<TARGET_OBJECTS:pegelblick_resources>)
    endif()
  endif()
endif()
if(TARGET pegelblick)
  # A window program: no console window of its own.
  set_target_properties(pegelblick PROPERTIES WIN32_EXECUTABLE ON)
endif()
