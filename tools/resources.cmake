# The brushes, patterns, gradients and palette of the program folder: resgen
# makes them from the descriptions in tools/resources.
add_executable(resgen ${CMAKE_CURRENT_LIST_DIR}/resgen.cpp)
set_target_properties(resgen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(VX_RESOURCE_STAMPS)
# vx_resource(<kind> <description> <output> <output directory>)
function(vx_resource kind description output directory)
  set(src ${CMAKE_CURRENT_LIST_DIR}/resources/${description})
  set(stamp ${CMAKE_BINARY_DIR}/generated/resources_${kind}.stamp)
  add_custom_command(OUTPUT ${stamp}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${directory}
    COMMAND $<TARGET_FILE:resgen> ${kind} ${src} ${output}
    COMMAND ${CMAKE_COMMAND} -E touch ${stamp}
    DEPENDS resgen ${src}
    COMMENT "Generating the ${kind}"
    VERBATIM)
  set(VX_RESOURCE_STAMPS ${VX_RESOURCE_STAMPS} ${stamp} PARENT_SCOPE)
endfunction()

vx_resource(brushes brushes.txt ${VX_BIN}/BRUSHES ${VX_BIN}/BRUSHES)
vx_resource(patterns patterns.txt ${VX_BIN}/PATTERNS ${VX_BIN}/PATTERNS)
vx_resource(gradients gradients.txt ${VX_BIN}/GRADIENT ${VX_BIN}/GRADIENT)
vx_resource(palette palette.txt ${VX_BIN}/GRADIENT/DEFAULT.PAL ${VX_BIN}/GRADIENT)

add_custom_target(vxresources DEPENDS ${VX_RESOURCE_STAMPS})
add_dependencies(vxgenerated vxresources)
