# The Tools window's icons: picgen turns the text pictures of tools/toolicons
# into the byte arrays that paint/toolpal.cpp includes.
file(GLOB VX_TOOLICON_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/toolicons/*.txt)
list(SORT VX_TOOLICON_SOURCES)
set(VX_TOOLICON_HEADER ${CMAKE_BINARY_DIR}/generated/toolicon_data.h)
add_custom_command(OUTPUT ${VX_TOOLICON_HEADER}
  COMMAND $<TARGET_FILE:picgen> ${VX_TOOLICON_HEADER} ${VX_TOOLICON_SOURCES}
  DEPENDS picgen ${VX_TOOLICON_SOURCES}
  COMMENT "Generating the Tools window's icons"
  VERBATIM)
add_custom_target(vxtoolicondata DEPENDS ${VX_TOOLICON_HEADER})
add_dependencies(vxgenerated vxtoolicondata)
