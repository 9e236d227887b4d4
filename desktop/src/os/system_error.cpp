/*
 * Turns numeric system and spooler errors into one-line text for people. The per-platform look-up
 * yields a raw message, trimming removes its line ending, and the code is appended so that the
 * number survives even when no message was found. On Windows the look-up asks the system first,
 * then the built-in Winsock table, then settles for a fixed phrase.
 */
#include "system_error.hpp"

#include <cstdio>
#include <cstring>

#ifdef _WIN32
#include <windows.h>

#include "winsock_text.hpp"
#endif

namespace kelo::os {
namespace {

std::string trim_end(std::string text) {
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r' ||
                           text.back() == '\n')) {
    text.pop_back();
  }
  return text;
}

}  // namespace

std::string spooler_error_text(std::string_view message, std::uint32_t code) {
  // "0x", eight digits and the terminator take 11 bytes, so 16 suffice. "Paper out\r\n" with
  // 0x80070005 gives "Paper out (0x80070005)".
  char hex[16];
  std::snprintf(hex, sizeof hex, "0x%08X", static_cast<unsigned>(code));
  std::string text = trim_end(std::string(message));
  if (text.empty()) return hex;
  return text + " (" + hex + ")";
}

#ifdef _WIN32

std::string win32_message(std::uint32_t error) {
  wchar_t* buffer = nullptr;
  // With ALLOCATE_BUFFER the call stores a new buffer's address through this argument, hence the
  // cast; IGNORE_INSERTS leaves "%1" in a message untouched, as no arguments are passed.
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text;
  if (length != 0 && buffer != nullptr) {
    // The first call only measures. `length` excludes the terminator, so the UTF-8 size does too.
    const int size = WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), nullptr, 0,
                                         nullptr, nullptr);
    if (size > 0) {
      text.resize(static_cast<std::size_t>(size));
      WideCharToMultiByte(CP_UTF8, 0, buffer, static_cast<int>(length), text.data(), size, nullptr,
                          nullptr);
    }
  }
  if (buffer != nullptr) LocalFree(buffer);
  return trim_end(std::move(text));
}

std::string os_error_text(int code) {
  std::string text = win32_message(static_cast<std::uint32_t>(code));
  // Some systems (Wine) have no message for many Winsock errors: use Windows' own English text.
  if (text.empty()) text = winsock_text(code);
  if (text.empty()) text = "Unknown error";
  return text + " (os error " + std::to_string(code) + ")";
}

#else

std::string os_error_text(int code) {
  char buffer[256];
  // GNU strerror_r returns the text, which may or may not be in our buffer.
  const char* text = strerror_r(code, buffer, sizeof buffer);
  return trim_end(text) + " (os error " + std::to_string(code) + ")";
}

#endif

}  // namespace kelo::os
