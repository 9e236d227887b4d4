/*
 * Writes the key as the text a call carries and compares a presented key with the expected one.
 */
#include "ipc/key.hpp"

namespace fw::ipc {

std::string key_to_hex(const std::array<std::uint8_t, key_bytes>& key) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string out;
  out.reserve(key_hex_length);
  for (std::uint8_t b : key) {
    out.push_back(digits[b >> 4]);
    out.push_back(digits[b & 0x0f]);
  }
  return out;
}

bool keys_equal(std::string_view a, std::string_view b) noexcept {
  if (a.size() != b.size()) return false;
  // OR gathers every difference, so the loop never leaves early at the first wrong byte.
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i)
    diff |=
        static_cast<unsigned>(static_cast<unsigned char>(a[i]) ^ static_cast<unsigned char>(b[i]));
  return diff == 0;
}

}  // namespace fw::ipc
