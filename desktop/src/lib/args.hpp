#pragma once
// Decoding of the device commands' named arguments from the page's request body.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <framework/invoke.hpp>

#include "outcome.hpp"

namespace kelo {

struct PrintRawArgs {
  std::string kind;
  std::string address;
  std::vector<std::uint8_t> data;
};

struct ReadScaleArgs {
  std::string port;
  std::uint32_t baud = 0;
};

// Each decoder reads the body in one streaming pass (no document tree, no recursion), then
// checks the arguments in the command's order. The error is the full text the page receives:
// "invalid args `key` for command `name`: reason".
//
// - A body that is valid JSON but not an object is taken as an object with no keys.
// - Malformed JSON is reported against the first argument, with the reader's own text.
// - A key given twice counts with its last value.
// - -0 is the integer 0; 255.0 is a floating point number and never an integer; a number
//   too large for a double (1e400) makes the JSON malformed.
Outcome<PrintRawArgs> decode_print_raw_args(fw::BodyKind kind, std::string_view body);
Outcome<ReadScaleArgs> decode_read_scale_args(fw::BodyKind kind, std::string_view body);

}  // namespace kelo
