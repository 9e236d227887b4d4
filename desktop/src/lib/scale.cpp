#include "scale.hpp"

#include <memory>
#include <utility>

#include "scale_reading.hpp"
#include "serial.hpp"

namespace kelo {

Outcome<std::string> read_scale(std::string_view port, std::uint32_t baud) {
  os::SerialOpen opened = os::open_serial(port, baud);
  if (auto* failure = std::get_if<std::string>(&opened)) {
    std::string text = "پورت ";
    text.append(port).append(": ").append(*failure);
    return ErrorText{std::move(text)};
  }
  // The port closes when this returns, whatever the outcome; unread bytes go with it.
  return read_reading(*std::get<std::unique_ptr<os::SerialPort>>(opened));
}

}  // namespace kelo
