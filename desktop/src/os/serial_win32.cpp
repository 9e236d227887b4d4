// Serial ports on Windows through the communications API.

#include <windows.h>

#include <algorithm>
#include <memory>
#include <string>
#include <utility>

#include "serial.hpp"

namespace kelo::os {
namespace {

bool is_white_space(wchar_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string to_utf8(std::wstring_view text) {
  if (text.empty()) return {};
  const int size = static_cast<int>(text.size());
  const int length =
      WideCharToMultiByte(CP_UTF8, 0, text.data(), size, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(std::max(length, 0)), '\0');
  WideCharToMultiByte(CP_UTF8, 0, text.data(), size, out.data(), length, nullptr, nullptr);
  return out;
}

// The system's message text for a Win32 error, without the white space around it.
std::string describe(DWORD error) {
  wchar_t* text = nullptr;
  const DWORD length = FormatMessageW(
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS,
      nullptr, error, 0, reinterpret_cast<wchar_t*>(&text), 0, nullptr);
  if (length == 0) {
    const DWORD lookup = GetLastError();
    return "OS Error " + std::to_string(error) + " (FormatMessageW() returned error " +
           std::to_string(lookup) + ")";
  }
  std::wstring_view message(text, length);
  while (!message.empty() && is_white_space(message.front())) message.remove_prefix(1);
  while (!message.empty() && is_white_space(message.back())) message.remove_suffix(1);
  std::string out = to_utf8(message);
  LocalFree(text);
  return out;
}

class Win32SerialPort final : public SerialPort {
 public:
  explicit Win32SerialPort(HANDLE handle) : handle_(handle) {}
  Win32SerialPort(const Win32SerialPort&) = delete;
  Win32SerialPort& operator=(const Win32SerialPort&) = delete;
  ~Win32SerialPort() override {
    // Whatever the scale sent after the reading is dropped, not left for the next opener.
    PurgeComm(handle_, PURGE_RXABORT | PURGE_RXCLEAR);
    CloseHandle(handle_);
  }

  // The port's time-outs make ReadFile return what has arrived, or wait for the first byte up
  // to read_timeout_ms and then return with none.
  SerialRead read(std::span<unsigned char> buffer) override {
    const DWORD wanted = static_cast<DWORD>(std::min<std::size_t>(buffer.size(), MAXDWORD));
    DWORD got = 0;
    if (!ReadFile(handle_, buffer.data(), wanted, &got, nullptr)) {
      return {SerialRead::Status::error, 0};
    }
    if (got == 0) return {SerialRead::Status::timeout, 0};
    return {SerialRead::Status::bytes, got};
  }

 private:
  HANDLE handle_;
};

// Puts the line into the scale's settings. ERROR_SUCCESS or the Win32 error.
DWORD configure(HANDLE handle, std::uint32_t baud) {
  DCB dcb{};
  dcb.DCBlength = sizeof dcb;
  if (!GetCommState(handle, &dcb)) return GetLastError();
  dcb.BaudRate = baud;
  dcb.ByteSize = 8;
  dcb.Parity = NOPARITY;
  dcb.StopBits = ONESTOPBIT;
  dcb.fBinary = TRUE;
  dcb.fParity = FALSE;
  dcb.fOutxCtsFlow = FALSE;
  dcb.fOutxDsrFlow = FALSE;
  dcb.fDtrControl = DTR_CONTROL_DISABLE;
  dcb.fDsrSensitivity = FALSE;
  dcb.fOutX = FALSE;
  dcb.fInX = FALSE;
  dcb.fErrorChar = FALSE;
  dcb.fNull = FALSE;
  dcb.fRtsControl = RTS_CONTROL_DISABLE;
  dcb.fAbortOnError = FALSE;
  if (!SetCommState(handle, &dcb)) return GetLastError();

  COMMTIMEOUTS timeouts{};
  timeouts.ReadIntervalTimeout = MAXDWORD;
  timeouts.ReadTotalTimeoutMultiplier = MAXDWORD;
  timeouts.ReadTotalTimeoutConstant = SerialPort::read_timeout_ms;
  timeouts.WriteTotalTimeoutMultiplier = 0;
  timeouts.WriteTotalTimeoutConstant = 0;
  if (!SetCommTimeouts(handle, &timeouts)) return GetLastError();
  return ERROR_SUCCESS;
}

}  // namespace

SerialOpen open_serial(std::string_view name, std::uint32_t baud) {
  // A NUL would cut the name short and open some other device.
  if (name.find('\0') != std::string_view::npos) return describe(ERROR_INVALID_NAME);
  std::wstring wide;
  if (!name.empty()) {
    const int size = static_cast<int>(name.size());
    const int length =
        MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, nullptr, 0);
    if (length == 0) return describe(GetLastError());
    wide.resize(static_cast<std::size_t>(length));
    MultiByteToWideChar(CP_UTF8, MB_ERR_INVALID_CHARS, name.data(), size, wide.data(), length);
  }
  const std::wstring path = !wide.empty() && wide.front() == L'\\' ? wide : L"\\\\.\\" + wide;

  const HANDLE handle = CreateFileW(path.c_str(), GENERIC_READ | GENERIC_WRITE, 0, nullptr,
                                    OPEN_EXISTING, 0, nullptr);
  if (handle == INVALID_HANDLE_VALUE) return describe(GetLastError());
  auto port = std::make_unique<Win32SerialPort>(handle);  // closes the handle on every path
  if (const DWORD error = configure(handle, baud); error != ERROR_SUCCESS) return describe(error);
  return std::unique_ptr<SerialPort>(std::move(port));
}

}  // namespace kelo::os
