# The executable of the shell, named by the configuration, with the web build embedded.
file(READ ${CMAKE_CURRENT_LIST_DIR}/kelo.conf.json _kelo_conf)
string(JSON KELO_BINARY_NAME GET "${_kelo_conf}" identity binaryName)
string(JSON KELO_PRODUCT_NAME GET "${_kelo_conf}" identity productName)
string(JSON KELO_VERSION GET "${_kelo_conf}" identity version)
string(JSON _kelo_web_dist GET "${_kelo_conf}" build webDist)
string(JSON _kelo_icon_count LENGTH "${_kelo_conf}" packaging icons)
set(KELO_PACKAGING_ICONS "")
math(EXPR _last "${_kelo_icon_count} - 1")
foreach(i RANGE ${_last})
  string(JSON _icon GET "${_kelo_conf}" packaging icons ${i})
  list(APPEND KELO_PACKAGING_ICONS ${CMAKE_CURRENT_LIST_DIR}/${_icon})
endforeach()
cmake_path(ABSOLUTE_PATH _kelo_web_dist BASE_DIRECTORY ${CMAKE_CURRENT_LIST_DIR} NORMALIZE)
string(REGEX REPLACE "/$" "" _kelo_web_dist "${_kelo_web_dist}")
set(KELO_WEB_DIST ${_kelo_web_dist} CACHE PATH "The web build embedded into the shell")
set(KELO_EXE_NAME ${KELO_BINARY_NAME})
string(REGEX MATCH "^([0-9]+)\\.([0-9]+)\\.([0-9]+)" _ "${KELO_VERSION}")
set(KELO_VERSION_MAJOR ${CMAKE_MATCH_1})
set(KELO_VERSION_MINOR ${CMAKE_MATCH_2})
set(KELO_VERSION_PATCH ${CMAKE_MATCH_3})
set(_kelo_ico ${KELO_PACKAGING_ICONS})
list(FILTER _kelo_ico INCLUDE REGEX "\\.ico$")
list(GET _kelo_ico 0 KELO_ICON_ICO)  # the executable's icon resource on Windows
set(KELO_MANIFEST ${CMAKE_CURRENT_LIST_DIR}/windows/kelo-vivid.manifest)

if(NOT TARGET fw_gtk)
  return()  # no window host in this build
endif()

fw_embed_assets(TARGET kelo_vivid_assets DIR ${KELO_WEB_DIST} SYMBOL kelo_vivid_assets)

# Links `target` as the shell's executable around the given host and asset libraries.
function(kelo_shell_executable target host assets)
  add_executable(${target} ${CMAKE_CURRENT_FUNCTION_LIST_DIR}/src/main.cpp)
  target_link_libraries(${target} PRIVATE kelo_startup ${host} ${assets} kelo_defaults)
  set_target_properties(${target} PROPERTIES RUNTIME_OUTPUT_DIRECTORY ${CMAKE_BINARY_DIR}/desktop)
endfunction()

kelo_shell_executable(kelo-vivid fw_gtk kelo_vivid_assets)
set_target_properties(kelo-vivid PROPERTIES OUTPUT_NAME ${KELO_BINARY_NAME})
