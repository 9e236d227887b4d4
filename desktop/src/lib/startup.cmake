# Start-up and the compiled-in context of the shell. The configuration file is the one source
if(NOT TARGET fw_gtk AND NOT TARGET fw_win32)
  return()  # no window host in this build
endif()
# of truth: CMake reads it for build settings, and its text is compiled in for run time.
set(KELO_CONFIG_FILE ${CMAKE_CURRENT_LIST_DIR}/../../kelo.conf.json)
set(KELO_ICON_FILE ${CMAKE_CURRENT_LIST_DIR}/../../icons/icon.ico)
set_property(DIRECTORY APPEND PROPERTY CMAKE_CONFIGURE_DEPENDS ${KELO_CONFIG_FILE} ${KELO_ICON_FILE})

file(READ ${KELO_CONFIG_FILE} _kelo_config)
if(_kelo_config MATCHES "\\)kelo_config\"")
  message(FATAL_ERROR "kelo.conf.json must not contain the raw-string delimiter")
endif()
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/config_text.cpp CONTENT
"#include \"config.hpp\"
namespace kelo {
namespace {
constexpr char kText[] = R\"kelo_config(@_kelo_config@)kelo_config\";
}
std::string_view config_text() noexcept { return {kText, sizeof kText - 1}; }
}  // namespace kelo
" @ONLY)

file(READ ${KELO_ICON_FILE} _kelo_icon HEX)
string(REGEX REPLACE "([0-9a-f][0-9a-f])" "0x\\1," _kelo_icon "${_kelo_icon}")
string(REGEX REPLACE "((0x..,){24})" "\\1\n" _kelo_icon "${_kelo_icon}")
file(CONFIGURE OUTPUT ${CMAKE_CURRENT_BINARY_DIR}/generated/icon_file.cpp CONTENT
"#include \"context.hpp\"
namespace kelo {
namespace {
constexpr std::uint8_t kIcon[] = {
@_kelo_icon@};
}
std::span<const std::uint8_t> icon_file() noexcept { return kIcon; }
}  // namespace kelo
" @ONLY)

add_library(kelo_startup STATIC
  config.cpp context.cpp run.cpp
  ${CMAKE_CURRENT_BINARY_DIR}/generated/config_text.cpp)
if(WIN32)
  # Windows loads the icon from the executable's resources (desktop/windows), not a copy.
  target_sources(kelo_startup PRIVATE window_icon_win32.cpp)
  target_link_libraries(kelo_startup PRIVATE kelo_os_window_icon)
else()
  target_sources(kelo_startup PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/generated/icon_file.cpp)
endif()
target_include_directories(kelo_startup PUBLIC ${CMAKE_CURRENT_LIST_DIR})
# The host library (fw_gtk, or its benchmark twin) is chosen by whoever links the executable.
target_link_libraries(kelo_startup PUBLIC fw_core fw_acl kelo_commands PRIVATE kelo_defaults)
