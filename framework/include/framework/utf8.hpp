#pragma once
// Strict UTF-8: no overlong forms, no surrogates, nothing above U+10FFFF, no truncated sequence.

#include <cstddef>
#include <string>
#include <string_view>

namespace fw::utf8 {

// Stands for "no well-formed sequence here"; never a real code point.
inline constexpr char32_t invalid = 0xFFFFFFFF;

struct Decoded {
  char32_t code_point;  // `invalid` when no well-formed sequence starts at the position
  std::size_t length;   // bytes of the sequence, or of the maximal ill-formed subpart; never 0
};

// The character starting at bytes[pos]; pos must be before the end.
Decoded decode_next(std::string_view bytes, std::size_t pos) noexcept;

bool is_valid(std::string_view bytes) noexcept;

// Replaces each maximal ill-formed subpart with one U+FFFD, as the Unicode standard recommends.
std::string lossy(std::string_view bytes);

}  // namespace fw::utf8
