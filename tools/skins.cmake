# The skins' textures: skingen writes them as 8-bit BMP files into the
# program folder beside each skin's skin.ini (copied from data/SKINS).
add_executable(skingen ${CMAKE_CURRENT_LIST_DIR}/skingen.cpp)
set_target_properties(skingen PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

set(VX_SKIN_TEXTURES)
# vx_skin_texture(<skin> <file> <kind> <width> <height> <seed> <dark r,g,b> <light r,g,b>)
function(vx_skin_texture skin file kind width height seed dark light)
  set(out ${VX_BIN}/SKINS/${skin}/${file})
  add_custom_command(OUTPUT ${out}
    COMMAND ${CMAKE_COMMAND} -E make_directory ${VX_BIN}/SKINS/${skin}
    COMMAND $<TARGET_FILE:skingen> ${out} ${kind} ${width} ${height} ${seed} ${dark} ${light}
    DEPENDS skingen
    COMMENT "Generating the skin texture ${skin}/${file}"
    VERBATIM)
  set(VX_SKIN_TEXTURES ${VX_SKIN_TEXTURES} ${out} PARENT_SCOPE)
endfunction()

# Blue, the default skin: a texture of its own for each surface.
vx_skin_texture(Blue BACKGROUND.BMP noise 128 128 11 "34,62,112" "86,128,188")
vx_skin_texture(Blue WINDOW.BMP brushed 96 64 12 "186,196,214" "222,230,242")
vx_skin_texture(Blue BUTTON.BMP noise 32 32 13 "176,188,210" "212,222,238")
vx_skin_texture(Blue MENU.BMP brushed 64 32 14 "194,204,222" "228,234,246")
# Zed: one brushed-metal texture for every surface.
vx_skin_texture(Zed ZED.BMP brushed 128 96 21 "52,54,60" "104,108,116")

add_custom_target(vxskintextures DEPENDS ${VX_SKIN_TEXTURES})
add_dependencies(vxgenerated vxskintextures)
