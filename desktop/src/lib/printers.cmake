# Receipt printers: the printer entries, the network address rules and the two print roads.
add_library(kelo_utf16 STATIC ${CMAKE_CURRENT_LIST_DIR}/utf16.cpp)
target_include_directories(kelo_utf16 PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_utf16 PRIVATE fw_text kelo_defaults)

add_library(kelo_printers STATIC
  ${CMAKE_CURRENT_LIST_DIR}/printer_info.cpp
  ${CMAKE_CURRENT_LIST_DIR}/socket_address.cpp
  ${CMAKE_CURRENT_LIST_DIR}/printers.cpp)
target_include_directories(kelo_printers PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_printers
  PUBLIC kelo_utf16 kelo_os_spooler kelo_os_tcp
  PRIVATE nlohmann_json::nlohmann_json kelo_defaults)
