# Writes a C++ header holding the given PNG files as byte arrays, in the
# order given, so the program carries its icon without any file beside it.
# Usage: cmake -DOUTPUT=header -DINPUTS="a.png|b.png" -P EmbedImages.cmake
set(text "// Generated from the icon PNGs at build time; do not edit.\n#pragma once\n\n#include <cstddef>\n\n")
string(APPEND text "struct EmbeddedImage {\n    const unsigned char* data;\n    std::size_t size;\n};\n\n")
set(entries "")
set(index 0)
string(REPLACE "|" ";" inputs "${INPUTS}")
foreach(input IN LISTS inputs)
  file(READ "${input}" hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," bytes "${hex}")
  get_filename_component(name "${input}" NAME)
  string(APPEND text "// ${name}\nstatic const unsigned char ICON_IMAGE_${index}[] = {\n    ${bytes}\n};\n\n")
  string(APPEND entries "    {ICON_IMAGE_${index}, sizeof ICON_IMAGE_${index}},\n")
  math(EXPR index "${index} + 1")
endforeach()
string(APPEND text "static const EmbeddedImage ICON_IMAGES[] = {\n${entries}};\n")
file(WRITE "${OUTPUT}" "${text}")
