# The Windows executable's resources (icon group 32512, version block, manifest) and its GUI
# subsystem. Uses the identity variables that desktop/app.cmake reads from the configuration.
enable_language(RC)

set(_script ${CMAKE_CURRENT_BINARY_DIR}/windows/kelo-vivid.rc)
configure_file(${CMAKE_CURRENT_LIST_DIR}/kelo-vivid.rc.in ${_script} @ONLY)
set_source_files_properties(${_script} PROPERTIES OBJECT_DEPENDS "${KELO_ICON_ICO};${KELO_MANIFEST}")
# An object library, so that test programs can carry the very same resources.
add_library(kelo_vivid_resources OBJECT ${_script})

# Gives `target` the resources and makes it a GUI program that opens no console.
function(kelo_windows_resources target)
  target_link_libraries(${target} PRIVATE kelo_vivid_resources)
  set_target_properties(${target} PROPERTIES WIN32_EXECUTABLE ON)
endfunction()
