/*
 * Cuts a serial byte stream into lines, refilling the buffer only once it is used up, so bytes
 * read past one LF serve the next call.
 */
#include "line_reader.hpp"

#include <algorithm>
#include <utility>

namespace kelo {

LineReader::LineReader(os::SerialPort& port) : port_(port), buffer_(buffer_size) {}

bool LineReader::read_line(std::string& line) {
  std::size_t taken = 0;
  for (;;) {
    if (begin_ == end_) {
      const os::SerialRead got = port_.read(buffer_);
      if (got.status != os::SerialRead::Status::bytes || got.count == 0) return false;
      begin_ = 0;
      end_ = std::min(got.count, buffer_.size());
    }
    const auto first = buffer_.begin() + static_cast<std::ptrdiff_t>(begin_);
    const auto limit =
        first + static_cast<std::ptrdiff_t>(std::min(end_ - begin_, max_line - taken));
    const auto lf = std::find(first, limit, static_cast<unsigned char>('\n'));
    const bool complete = lf != limit;
    const auto last = complete ? lf + 1 : limit;
    line.append(first, last);
    const auto count = static_cast<std::size_t>(last - first);
    begin_ += count;
    taken += count;
    // The LF ending an over-long line clears the flag but still gives false. With 1500 bytes
    // before the LF, one call takes 1024, the next the remaining 477, and the third starts clean.
    if (complete) return !std::exchange(in_long_line_, false);
    if (taken == max_line) {
      in_long_line_ = true;
      return false;
    }
  }
}

}  // namespace kelo
