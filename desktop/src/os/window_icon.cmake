# The default window icon read from the executable's own resources (Windows).
if(WIN32)
  add_library(kelo_os_window_icon STATIC ${CMAKE_CURRENT_LIST_DIR}/window_icon_win32.cpp)
  target_include_directories(kelo_os_window_icon PUBLIC ${CMAKE_CURRENT_LIST_DIR})
  target_link_libraries(kelo_os_window_icon PRIVATE gdi32 user32 kelo_defaults)
endif()
