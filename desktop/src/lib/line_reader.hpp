#pragma once
// Lines of bytes from a serial port, through a buffer of its own.

#include <cstddef>
#include <string>
#include <vector>

#include "serial.hpp"

namespace kelo {

class LineReader {
 public:
  static constexpr std::size_t buffer_size = 8192;
  // A device that never sends LF would otherwise keep one line growing for as long as it sends.
  static constexpr std::size_t max_line = 1024;

  explicit LineReader(os::SerialPort& port);

  // Appends the bytes up to and including the next LF to line. False when a read of the port
  // fails or times out, when max_line bytes have been taken without an LF, or when the bytes
  // are the rest of such an over-long line: each call takes at most max_line bytes, and no part
  // of an over-long line is ever a line. The bytes taken are consumed either way.
  bool read_line(std::string& line);

 private:
  os::SerialPort& port_;
  std::vector<unsigned char> buffer_;
  std::size_t begin_ = 0;  // unread bytes are buffer_[begin_, end_)
  std::size_t end_ = 0;
  bool in_long_line_ = false;  // the bytes up to the next LF belong to an over-long line
};

}  // namespace kelo
