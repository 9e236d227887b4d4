#pragma once
// The result of a device command's body: its value, or the error text the page receives.

#include <string>
#include <variant>

namespace kelo {

struct ErrorText {
  std::string text;
};

template <class T>
using Outcome = std::variant<T, ErrorText>;

}  // namespace kelo
