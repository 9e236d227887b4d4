#pragma once
// Lenient UTF-8 reading for label matching: a byte that starts no valid sequence stands for
// itself, mapped above the Unicode range so it never equals a real character.

#include <cstdint>
#include <string_view>

namespace fw::acl::detail {

inline constexpr std::uint32_t stray_byte_base = 0x110000;

// Reads the character at `pos` and moves `pos` past it. `pos` must be before the end.
inline std::uint32_t next_char(std::string_view s, std::size_t& pos) {
  const auto lead = static_cast<unsigned char>(s[pos]);
  std::size_t length = 0;
  std::uint32_t value = 0;
  std::uint32_t minimum = 0;
  if (lead < 0x80) {
    ++pos;
    return lead;
  } else if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  }
  if (length != 0 && pos + length <= s.size()) {
    bool ok = true;
    for (std::size_t i = 1; i < length && ok; ++i) {
      const auto c = static_cast<unsigned char>(s[pos + i]);
      ok = (c & 0xC0u) == 0x80u;
      value = (value << 6) | (c & 0x3Fu);
    }
    if (ok && value >= minimum && value <= 0x10FFFF && (value < 0xD800 || value > 0xDFFF)) {
      pos += length;
      return value;
    }
  }
  ++pos;
  return stray_byte_base + lead;
}

}  // namespace fw::acl::detail
