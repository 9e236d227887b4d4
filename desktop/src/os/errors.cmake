# The system's error texts for the device commands' OS calls.
add_library(kelo_os_errors STATIC ${CMAKE_CURRENT_LIST_DIR}/system_error.cpp)
target_include_directories(kelo_os_errors PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_os_errors PRIVATE kelo_defaults)
if(WIN32)
  target_link_libraries(kelo_os_errors PRIVATE kelo_os_winsock_text)
endif()
