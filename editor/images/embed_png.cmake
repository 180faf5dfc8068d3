# Writes a header holding each given PNG file as a byte array named
# qorl_png_<file stem>. Usage: cmake -DOUT=... -DINPUTS="a.png;b.png" -P embed_png.cmake
set(text "// Generated from editor/images/*.png; do not edit.\n#pragma once\n\n")
foreach(input ${INPUTS})
  get_filename_component(stem ${input} NAME_WE)
  file(READ ${input} hex HEX)
  string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," hex "${hex}")
  string(APPEND text "static const unsigned char qorl_png_${stem}[] = {${hex}};\n")
endforeach()
file(WRITE ${OUT}.tmp "${text}")
file(COPY_FILE ${OUT}.tmp ${OUT} ONLY_IF_DIFFERENT)
