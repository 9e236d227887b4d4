# Command dispatch: argument decoding and the dispatcher (pure, bodies injected), and the
# handler that wires them to the real printer and scale bodies.
add_library(kelo_commands STATIC
  ${CMAKE_CURRENT_LIST_DIR}/args.cpp
  ${CMAKE_CURRENT_LIST_DIR}/dispatch.cpp
  ${CMAKE_CURRENT_LIST_DIR}/commands.cpp)
target_include_directories(kelo_commands PUBLIC ${CMAKE_CURRENT_LIST_DIR})
target_link_libraries(kelo_commands
  PUBLIC fw_headers kelo_printers nlohmann_json::nlohmann_json
  PRIVATE kelo_scale kelo_defaults)
