/*
 * Picks the first usable line from an open port, using one reader for all attempts.
 */
#include "scale_reading.hpp"

#include "line_reader.hpp"
#include "scale_text.hpp"

namespace kelo {

Outcome<std::string> read_reading(os::SerialPort& port) {
  LineReader reader(port);
  std::string line;
  for (int attempt = 0; attempt < scale_attempts; ++attempt) {
    line.clear();
    // A failed read, bad UTF-8 and a blank line each use up one attempt.
    if (!reader.read_line(line) || !is_utf8(line)) continue;
    const std::string_view reading = trim_white_space(line);
    if (!reading.empty()) return std::string(reading);
  }
  return ErrorText{"پاسخی از ترازو دریافت نشد"};
}

}  // namespace kelo
