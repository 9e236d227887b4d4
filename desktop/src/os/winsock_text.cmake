# Windows' English texts of the Winsock errors, where the system's message table has none.
if(WIN32)
  add_library(kelo_os_winsock_text STATIC ${CMAKE_CURRENT_LIST_DIR}/winsock_text.cpp)
  target_include_directories(kelo_os_winsock_text PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kelo_os_winsock_text PRIVATE kelo_defaults)
endif()
