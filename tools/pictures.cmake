# The built-in pictures: picgen turns the text pictures into byte arrays
# that gui/sprite_pictures.cpp includes.
add_executable(picgen ${CMAKE_CURRENT_LIST_DIR}/picgen.cpp)
set_target_properties(picgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB VX_PICTURE_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/pictures/*.txt)
list(SORT VX_PICTURE_SOURCES)
set(VX_PICTURE_HEADER ${CMAKE_BINARY_DIR}/generated/picture_data.h)
add_custom_command(OUTPUT ${VX_PICTURE_HEADER}
  COMMAND $<TARGET_FILE:picgen> ${VX_PICTURE_HEADER} ${VX_PICTURE_SOURCES}
  DEPENDS picgen ${VX_PICTURE_SOURCES}
  COMMENT "Generating the built-in pictures"
  VERBATIM)
add_custom_target(vxpicturedata DEPENDS ${VX_PICTURE_HEADER})
add_dependencies(vxgenerated vxpicturedata)
