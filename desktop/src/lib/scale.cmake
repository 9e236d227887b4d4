# "read_scale": the scale's line logic over the serial-port seam.
add_library(kelo_scale STATIC
  ${CMAKE_CURRENT_LIST_DIR}/scale.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scale_reading.cpp
  ${CMAKE_CURRENT_LIST_DIR}/scale_text.cpp
  ${CMAKE_CURRENT_LIST_DIR}/line_reader.cpp)
target_include_directories(kelo_scale PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_scale PUBLIC kelo_serial PRIVATE fw_text kelo_defaults)
