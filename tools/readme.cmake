# README.TXT in the program folder: the plain-text readme of readme/README.txt
# with the CR LF line ends the text viewer splits at.
set(VX_README_SOURCE ${CMAKE_CURRENT_LIST_DIR}/readme/README.txt)
add_custom_command(OUTPUT ${VX_BIN}/README.TXT
  COMMAND ${CMAKE_COMMAND} -DSRC=${VX_README_SOURCE} -DDST=${VX_BIN}/README.TXT
          -P ${CMAKE_CURRENT_LIST_DIR}/readme_text.script
  DEPENDS ${VX_README_SOURCE} ${CMAKE_CURRENT_LIST_DIR}/readme_text.script
  COMMENT "Writing README.TXT"
  VERBATIM)
add_custom_target(vxreadme ALL DEPENDS ${VX_BIN}/README.TXT)
add_dependencies(vxgenerated vxreadme)
