# The built-in bitmap fonts: fontgen turns the glyph pictures into the font
# files, written as byte arrays that gui/font.cpp includes.
add_executable(fontgen ${CMAKE_CURRENT_LIST_DIR}/fontgen.cpp)
set_target_properties(fontgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(VX_FONT_SOURCES
  ${CMAKE_CURRENT_LIST_DIR}/glyphs/system.txt
  ${CMAKE_CURRENT_LIST_DIR}/glyphs/systembold.txt)
set(VX_FONT_HEADER ${CMAKE_BINARY_DIR}/generated/font_data.h)
add_custom_command(OUTPUT ${VX_FONT_HEADER}
  COMMAND $<TARGET_FILE:fontgen> ${VX_FONT_HEADER}
          SystemFontData ${CMAKE_CURRENT_LIST_DIR}/glyphs/system.txt
          SystemBoldFontData ${CMAKE_CURRENT_LIST_DIR}/glyphs/systembold.txt
  DEPENDS fontgen ${VX_FONT_SOURCES}
  COMMENT "Generating the built-in bitmap fonts"
  VERBATIM)
add_custom_target(vxfontdata DEPENDS ${VX_FONT_HEADER})
add_dependencies(vxgenerated vxfontdata)
