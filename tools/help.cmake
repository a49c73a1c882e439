# The help file: helpc compiles the page and picture sources of tools/help
# into VEXAL.HLP in the program folder.
add_executable(helpc ${CMAKE_CURRENT_LIST_DIR}/helpc.cpp)
set_target_properties(helpc PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

file(GLOB VX_HELP_SOURCES CONFIGURE_DEPENDS ${CMAKE_CURRENT_LIST_DIR}/help/*.pic ${CMAKE_CURRENT_LIST_DIR}/help/*.page)
list(SORT VX_HELP_SOURCES)
add_custom_command(OUTPUT ${VX_BIN}/VEXAL.HLP
  COMMAND $<TARGET_FILE:helpc> ${VX_BIN}/VEXAL.HLP ${VX_HELP_SOURCES}
  DEPENDS helpc ${VX_HELP_SOURCES}
  COMMENT "Compiling the help file"
  VERBATIM)
add_custom_target(vxhelpfile ALL DEPENDS ${VX_BIN}/VEXAL.HLP)
add_dependencies(vxgenerated vxhelpfile)
