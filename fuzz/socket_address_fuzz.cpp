// Network printer addresses on any text, against the C library's own address parser.

#include <arpa/inet.h>

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

#include "require.hpp"
#include "socket_address.hpp"

namespace {

using kelo::fuzz::require;

// Accepts decimal digits alone, so an empty string, a sign or a space fails. Leading zeros are
// dropped before the length check: "0009100" gives 9100, and "000" leaves no digits and gives 0.
// The port is written only on success.
bool port_of(std::string_view s, std::uint16_t& port) {
  if (s.empty() || s.find_first_not_of("0123456789") != std::string_view::npos) return false;
  const std::string_view digits = s.substr(std::min(s.find_first_not_of('0'), s.size()));
  // 65535 has five digits, so a longer number is out of range, and stopping here keeps std::stoul
  // from throwing on a huge one.
  if (digits.size() > 5) return false;
  const unsigned long value = digits.empty() ? 0 : std::stoul(std::string(digits));
  if (value > 65535) return false;
  port = static_cast<std::uint16_t>(value);
  return true;
}

// "a.b.c.d:port" or "[v6]:port" as inet_pton reads the address part.
bool reference(std::string_view text, kelo::os::IpEndpoint& out) {
  // c_str() below would end at an embedded NUL, and inet_pton would then judge only the text
  // before it.
  if (text.find('\0') != std::string_view::npos) return false;
  // The last colon starts the port, so the colons inside a bracketed IPv6 address stay with the
  // host.
  const std::size_t colon = text.rfind(':');
  if (colon == std::string_view::npos || !port_of(text.substr(colon + 1), out.port)) return false;
  std::string_view host = text.substr(0, colon);
  if (!host.empty() && host.front() == '[' && host.back() == ']' && host.size() >= 2) {
    host = host.substr(1, host.size() - 2);
    out.v6 = true;
    return host.find_first_of("[]") == std::string_view::npos &&
           inet_pton(AF_INET6, std::string(host).c_str(), out.address.data()) == 1;
  }
  out.v6 = false;
  return inet_pton(AF_INET, std::string(host).c_str(), out.address.data()) == 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const std::string target = kelo::network_target(text);
  require(target == text ||
              (text.find(':') == std::string_view::npos && target == std::string(text) + ":9100"),
          "only an address without a colon gains the default port");

  // A bare IPv4 address must fail as given, for want of a port, yet parse as the target with
  // ":9100" added.
  for (const std::string_view candidate : {text, std::string_view(target)}) {
    const auto parsed = kelo::parse_socket_address(candidate);
    kelo::os::IpEndpoint want;
    const bool valid = reference(candidate, want);
    require(parsed.has_value() == valid, "an address parses exactly when inet_pton reads it");
    if (!parsed) continue;
    require(parsed->v6 == want.v6 && parsed->port == want.port &&
                std::memcmp(parsed->address.data(), want.address.data(), want.v6 ? 16 : 4) == 0,
            "the parsed endpoint is the address inet_pton reads");
    // The comparison above covers only four bytes for IPv4, so the other twelve are checked here.
    if (!want.v6) {
      for (std::size_t i = 4; i < 16; ++i)
        require(parsed->address[i] == 0, "IPv4 leaves the rest 0");
    }
  }
  return 0;
}
