#pragma once

#include <stdexcept>

namespace assetgen {

// A failure that stops the build; the message names the file or directory at fault.
struct Error : std::runtime_error {
  using std::runtime_error::runtime_error;
};

}  // namespace assetgen
