#pragma once
// Raw TCP delivery to a network printer: connect, send every byte, close; nothing is read.

#include <array>
#include <chrono>
#include <cstdint>
#include <optional>
#include <span>
#include <string>

namespace kelo::os {

struct IpEndpoint {
  bool v6 = false;
  std::array<std::uint8_t, 16> address{};  // network order; the first four bytes for IPv4
  std::uint16_t port = 0;
};

struct TcpLimits {
  std::chrono::milliseconds connect;  // the whole connection attempt
  std::chrono::milliseconds stall;    // sending without any progress
};

enum class TcpStage { connect, send };

struct TcpFailure {
  TcpStage stage;
  std::string text;  // "connection timed out", or the system text with " (os error N)"
};

// The socket is closed on every path once it was created.
std::optional<TcpFailure> tcp_send(const IpEndpoint& to, std::span<const std::uint8_t> data,
                                   TcpLimits limits);

}  // namespace kelo::os
