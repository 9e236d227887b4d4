/*
 * Strict base64 decoding with a lookup table built at compile time. Four characters form a 24-bit
 * group that yields one to three bytes; a bad character, length or padding gives none, while empty
 * text gives an empty string.
 */
#include "ipc/base64.hpp"

#include <array>
#include <cstdint>

namespace fw::ipc {
namespace {

// -1 marks characters outside the alphabet. '=' is one of them, so padding anywhere but at the end
// is refused.
constexpr std::array<std::int8_t, 256> make_table() {
  std::array<std::int8_t, 256> t{};
  for (auto& v : t) v = -1;
  constexpr char alphabet[] = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
  for (int i = 0; i < 64; ++i)
    t[static_cast<unsigned char>(alphabet[i])] = static_cast<std::int8_t>(i);
  return t;
}
constexpr auto table = make_table();

}  // namespace

std::optional<std::string> base64_decode(std::string_view text) {
  if (text.size() % 4 != 0) return std::nullopt;
  std::string out;
  out.reserve(text.size() / 4 * 3);
  for (std::size_t i = 0; i < text.size(); i += 4) {
    const bool last = i + 4 == text.size();
    int pad = 0;
    // "TQ==" has pad 2 and gives group 0x4d0000, the byte "M". "TR==" gives 0x4d1000 and is
    // refused below for its stray bits.
    if (last && text[i + 3] == '=') pad = text[i + 2] == '=' ? 2 : 1;
    std::uint32_t group = 0;
    for (int j = 0; j < 4; ++j) {
      std::int8_t v = 0;
      if (j < 4 - pad) {
        v = table[static_cast<unsigned char>(text[i + static_cast<std::size_t>(j)])];
        if (v < 0) return std::nullopt;
      }
      group = (group << 6) | static_cast<std::uint32_t>(v);
    }
    // Bits below the last byte must be zero, so each byte string has one spelling.
    if ((pad == 1 && (group & 0xff) != 0) || (pad == 2 && (group & 0xffff) != 0))
      return std::nullopt;
    out.push_back(static_cast<char>(group >> 16));
    if (pad < 2) out.push_back(static_cast<char>((group >> 8) & 0xff));
    if (pad < 1) out.push_back(static_cast<char>(group & 0xff));
  }
  return out;
}

}  // namespace fw::ipc
