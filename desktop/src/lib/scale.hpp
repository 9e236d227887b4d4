#pragma once
// "read_scale": one line of text from a weighing scale on a serial port.

#include <cstdint>
#include <string>
#include <string_view>

#include "outcome.hpp"

namespace kelo {

Outcome<std::string> read_scale(std::string_view port, std::uint32_t baud);

}  // namespace kelo
