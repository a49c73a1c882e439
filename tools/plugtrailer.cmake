# plugtrailer appends the trailer by which the editor's scan recognises a plug-in
# library; vx_plugin_trailer makes it the last step of a library's build.
add_executable(plugtrailer ${CMAKE_CURRENT_LIST_DIR}/plugtrailer.cpp)
target_include_directories(plugtrailer PRIVATE ${CMAKE_SOURCE_DIR})
set_target_properties(plugtrailer PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/tools)

# vx_plugin_trailer(target KIND FLAGS TEXT...)
function(vx_plugin_trailer target kind flags)
  add_dependencies(${target} plugtrailer)
  add_custom_command(TARGET ${target} POST_BUILD
    COMMAND $<TARGET_FILE:plugtrailer> $<TARGET_FILE:${target}> ${kind} ${flags} ${ARGN}
    COMMENT "Appending the plug-in trailer to ${target}"
    VERBATIM)
endfunction()

# A plug-in library: no "lib" prefix, the ".so" suffix, exports only what it marks,
# every symbol bound when it is loaded.
function(vx_plugin_library target)
  add_library(${target} MODULE ${ARGN})
  set_target_properties(${target} PROPERTIES PREFIX "" SUFFIX ".so"
    CXX_VISIBILITY_PRESET hidden VISIBILITY_INLINES_HIDDEN ON)
  target_include_directories(${target} PRIVATE ${CMAKE_SOURCE_DIR})
  # Its own symbols bind to itself, whatever else the process holds.
  target_link_options(${target} PRIVATE -Wl,-z,now -Wl,-Bsymbolic)
endfunction()
