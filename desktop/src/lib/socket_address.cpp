/*
 * Turns printer address text into a binary endpoint without any name lookup. A leading '[' selects
 * the IPv6 path, otherwise the text up to the first colon must be dotted IPv4; both paths end in
 * the same port parser. Address bytes are written in network order, and the helpers may have
 * filled part of their output before they fail, so a result counts only when they return true.
 */
#include "socket_address.hpp"

#include <cstdint>
#include <vector>

namespace kelo {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Splits on every `sep`, keeping empty parts.
std::vector<std::string_view> split(std::string_view s, char sep) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  // The loop goes one step past the end so that the last part is stored too: "1.2." gives "1", "2"
  // and "", and an empty string gives one empty part.
  for (std::size_t i = 0; i <= s.size(); ++i) {
    if (i == s.size() || s[i] == sep) {
      parts.push_back(s.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

bool parse_ipv4(std::string_view s, std::uint8_t* out) {
  const auto parts = split(s, '.');
  if (parts.size() != 4) return false;
  for (std::size_t i = 0; i < 4; ++i) {
    const std::string_view p = parts[i];
    // Three digits at most keep the value within 999, so it cannot overflow; "0" passes but "01"
    // does not.
    if (p.empty() || p.size() > 3 || (p.size() > 1 && p[0] == '0')) return false;
    unsigned value = 0;
    for (char c : p) {
      if (!is_digit(c)) return false;
      value = value * 10 + static_cast<unsigned>(c - '0');
    }
    if (value > 255) return false;
    out[i] = static_cast<std::uint8_t>(value);
  }
  return true;
}

// Groups of 1-4 hex digits separated by single colons; the last may be a dotted IPv4.
bool parse_groups(std::string_view s, bool v4_last, std::vector<std::uint16_t>& out) {
  // Either side of "::" may be empty. A whole address that is empty passes here too, but then
  // fails the count of eight groups in parse_ipv6.
  if (s.empty()) return true;
  const auto parts = split(s, ':');
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::string_view p = parts[i];
    if (v4_last && i + 1 == parts.size() && p.find('.') != std::string_view::npos) {
      std::uint8_t b[4];
      if (!parse_ipv4(p, b)) return false;
      out.push_back(static_cast<std::uint16_t>(b[0] << 8 | b[1]));
      out.push_back(static_cast<std::uint16_t>(b[2] << 8 | b[3]));
      continue;
    }
    if (p.empty() || p.size() > 4) return false;
    unsigned value = 0;
    for (char c : p) {
      const int h = hex_value(c);
      if (h < 0) return false;
      value = value * 16 + static_cast<unsigned>(h);
    }
    out.push_back(static_cast<std::uint16_t>(value));
  }
  return true;
}

bool parse_ipv6(std::string_view s, std::uint8_t* out) {
  std::vector<std::uint16_t> head;
  std::vector<std::uint16_t> tail;
  const std::size_t gap = s.find("::");
  if (gap == std::string_view::npos) {
    if (!parse_groups(s, true, head) || head.size() != 8) return false;
  } else {
    const std::string_view left = s.substr(0, gap);
    const std::string_view right = s.substr(gap + 2);
    if (right.find("::") != std::string_view::npos) return false;
    // Dotted IPv4 may only end the whole address, so the left side is parsed without it.
    if (!parse_groups(left, false, head) || !parse_groups(right, true, tail)) return false;
    // "::" has to stand for at least one zero group, hence at most 7 written ones. For "fe80::1"
    // head grows from 1 group to 7 with zeros, then the single tail group makes 8.
    if (head.size() + tail.size() > 7) return false;
    head.resize(8 - tail.size(), 0);
    head.insert(head.end(), tail.begin(), tail.end());
  }
  for (std::size_t i = 0; i < 8; ++i) {
    out[2 * i] = static_cast<std::uint8_t>(head[i] >> 8);
    out[2 * i + 1] = static_cast<std::uint8_t>(head[i] & 0xff);
  }
  return true;
}

bool parse_port(std::string_view s, std::uint16_t& port) {
  if (s.empty()) return false;
  unsigned value = 0;
  for (char c : s) {
    if (!is_digit(c)) return false;
    value = value * 10 + static_cast<unsigned>(c - '0');
    // Checked after each digit, so a long run of digits stops before value can overflow; leading
    // zeros are accepted.
    if (value > 65535) return false;
  }
  port = static_cast<std::uint16_t>(value);
  return true;
}

}  // namespace

std::string network_target(std::string_view address) {
  std::string target(address);
  if (target.find(':') == std::string::npos) target += ":9100";
  return target;
}

std::optional<os::IpEndpoint> parse_socket_address(std::string_view text) {
  os::IpEndpoint endpoint;
  if (!text.empty() && text.front() == '[') {
    const std::size_t close = text.find(']');
    if (close == std::string_view::npos || close + 1 >= text.size() || text[close + 1] != ':') {
      return std::nullopt;
    }
    endpoint.v6 = true;
    if (!parse_ipv6(text.substr(1, close - 1), endpoint.address.data()) ||
        !parse_port(text.substr(close + 2), endpoint.port)) {
      return std::nullopt;
    }
    return endpoint;
  }
  // Bare IPv6 fails here, since what precedes its first colon is not four dotted numbers.
  const std::size_t colon = text.find(':');
  if (colon == std::string_view::npos) return std::nullopt;
  if (!parse_ipv4(text.substr(0, colon), endpoint.address.data()) ||
      !parse_port(text.substr(colon + 1), endpoint.port)) {
    return std::nullopt;
  }
  return endpoint;
}

}  // namespace kelo
