#pragma once
// The system's own texts for failures of the OS calls behind the device commands.

#include <cstdint>
#include <string>
#include <string_view>

namespace kelo::os {

// The OS's message for an error number (trailing white space removed) + " (os error N)".
// Socket errors: errno on POSIX, the Winsock error on Windows.
std::string os_error_text(int code);

// Spooler form: "<message> (0x%08X)", or the code alone when there is no message.
std::string spooler_error_text(std::string_view message, std::uint32_t code);

// HRESULT_FROM_WIN32, without the Windows headers.
constexpr std::uint32_t hresult_from_win32(std::uint32_t error) {
  return error == 0 || (error & 0x80000000u) != 0 ? error : (error & 0xFFFFu) | 0x80070000u;
}

#ifdef _WIN32
// FormatMessageW's text for a Win32 or Winsock error, as UTF-8, trailing white space removed;
// empty when the system has none.
std::string win32_message(std::uint32_t error);
#endif

}  // namespace kelo::os
