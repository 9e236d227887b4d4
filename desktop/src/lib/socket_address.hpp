#pragma once
// Strict parsing of a network printer's address.

#include <optional>
#include <string>
#include <string_view>

#include "tcp.hpp"

namespace kelo {

// The address unchanged when it has a colon anywhere, else with ":9100" appended.
std::string network_target(std::string_view address);

// "a.b.c.d:port" or "[IPv6]:port" only: no host names, no blanks, no scope ids. Each IPv4
// number is 0-255 without leading zeros; the port is decimal digits with a value 0-65535.
std::optional<os::IpEndpoint> parse_socket_address(std::string_view text);

}  // namespace kelo
