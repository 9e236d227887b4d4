# The serial-port seam: termios on Linux, the Win32 communications API on Windows.
if(WIN32)
  add_library(kelo_serial STATIC ${CMAKE_CURRENT_LIST_DIR}/serial_win32.cpp)
else()
  add_library(kelo_serial STATIC
    ${CMAKE_CURRENT_LIST_DIR}/serial_posix.cpp
    ${CMAKE_CURRENT_LIST_DIR}/serial_linux_speed.cpp)
endif()
target_include_directories(kelo_serial PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_serial PRIVATE kelo_defaults)
