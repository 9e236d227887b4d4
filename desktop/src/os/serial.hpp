#pragma once
// A serial port as the scale code sees it: opened by name at a speed, read, closed by its
// destructor. One implementation per OS.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <string>
#include <string_view>
#include <variant>

namespace kelo::os {

struct SerialRead {
  enum class Status { bytes, timeout, error };
  Status status;
  std::size_t count;  // bytes placed in the buffer; only for Status::bytes, never 0 then
};

class SerialPort {
 public:
  // How long a read waits for its first byte.
  static constexpr int read_timeout_ms = 1500;

  virtual ~SerialPort() = default;
  // Returns at once with what has arrived, else waits up to read_timeout_ms for the first byte.
  virtual SerialRead read(std::span<unsigned char> buffer) = 0;
};

// The open port, or the system's description of why it could not be opened or set up.
using SerialOpen = std::variant<std::unique_ptr<SerialPort>, std::string>;

// Opens the device exclusively at baud, 8 data bits, no parity, 1 stop bit, no flow control,
// DTR and RTS off. Nothing is ever written to it.
SerialOpen open_serial(std::string_view name, std::uint32_t baud);

}  // namespace kelo::os
