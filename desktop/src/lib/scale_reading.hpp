#pragma once
// The reading of a scale whose port is already open.

#include <string>

#include "outcome.hpp"
#include "serial.hpp"

namespace kelo {

// How many lines a call tries before it gives up.
inline constexpr int scale_attempts = 5;

// The first line among scale_attempts that is UTF-8 and not blank once trimmed, trimmed; else
// the no-answer error text.
Outcome<std::string> read_reading(os::SerialPort& port);

}  // namespace kelo
