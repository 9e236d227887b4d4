# The system print spooler: CUPS on Linux, winspool on Windows.
if(WIN32)
  add_library(kelo_os_spooler STATIC ${CMAKE_CURRENT_LIST_DIR}/spooler_win32.cpp)
  target_link_libraries(kelo_os_spooler PRIVATE winspool)
else()
  add_library(kelo_os_spooler STATIC ${CMAKE_CURRENT_LIST_DIR}/spooler_cups.cpp)
  target_link_libraries(kelo_os_spooler PRIVATE Cups::Cups)
endif()
target_include_directories(kelo_os_spooler PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The record type and the outcome type live with the shell's code; utf16 converts the names.
target_link_libraries(kelo_os_spooler PUBLIC kelo_utf16 PRIVATE kelo_os_errors kelo_defaults)
