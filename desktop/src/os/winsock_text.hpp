#pragma once
// Windows' own English texts of the Winsock errors, for systems whose message table lacks them.

#include <string_view>

namespace kelo::os {

// The text for a WSAE* / WSA* error number; empty when the number is not a Winsock error.
std::string_view winsock_text(int code) noexcept;

}  // namespace kelo::os
