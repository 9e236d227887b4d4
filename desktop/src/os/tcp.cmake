# Raw TCP delivery to network printers.
if(WIN32)
  add_library(kelo_os_tcp STATIC ${CMAKE_CURRENT_LIST_DIR}/tcp_win32.cpp)
  target_link_libraries(kelo_os_tcp PRIVATE ws2_32)
else()
  add_library(kelo_os_tcp STATIC ${CMAKE_CURRENT_LIST_DIR}/tcp_posix.cpp)
endif()
target_include_directories(kelo_os_tcp PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_os_tcp PRIVATE kelo_os_errors kelo_defaults)
