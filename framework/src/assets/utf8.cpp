/*
 * Checks text for well-formed UTF-8 and makes repaired copies of it. Both operations step through
 * the input with sequence_at, which accepts one sequence or says how many bytes to give up;
 * validation adds shortcuts for ASCII and two-byte characters.
 */
#include "utf8.hpp"

#include <cstdint>
#include <cstring>

namespace fw::assets {

namespace {

// Length of the well-formed sequence at s[i], or 0 with `bad` set to how many bytes form the
// maximal ill-formed subpart.
std::size_t sequence_at(std::string_view s, std::size_t i, std::size_t& bad) noexcept {
  const auto b = static_cast<unsigned char>(s[i]);
  if (b < 0x80) return 1;
  std::size_t len = 0;
  // These bounds apply to the second byte only; later ones use 0x80 to 0xBF. Raising lo for E0 and
  // F0 rejects overlong forms, so E0 80 fails with bad = 1.
  unsigned char lo = 0x80, hi = 0xBF;
  if (b >= 0xC2 && b <= 0xDF) {
    len = 2;
  } else if (b == 0xE0) {
    len = 3, lo = 0xA0;
  } else if ((b >= 0xE1 && b <= 0xEC) || b == 0xEE || b == 0xEF) {
    len = 3;
  } else if (b == 0xED) {
    len = 3, hi = 0x9F;  // no surrogates
  } else if (b == 0xF0) {
    len = 4, lo = 0x90;
  } else if (b >= 0xF1 && b <= 0xF3) {
    len = 4;
  } else if (b == 0xF4) {
    len = 4, hi = 0x8F;  // nothing above U+10FFFF
  } else {
    bad = 1;
    return 0;
  }
  std::size_t k = 1;
  // Input cut off mid-sequence also ends the loop: a final E2 82 leaves k = 2 with len = 3, so
  // both bytes count as one bad part.
  for (; k < len && i + k < s.size(); ++k) {
    const auto c = static_cast<unsigned char>(s[i + k]);
    const unsigned char l = k == 1 ? lo : 0x80, h = k == 1 ? hi : 0xBF;
    if (c < l || c > h) break;
  }
  if (k == len) return len;
  bad = k;
  return 0;
}

// The caller must make sure that i + 8 does not pass the end; memcpy allows any alignment.
bool ascii_block(std::string_view s, std::size_t i) noexcept {
  std::uint64_t w;
  std::memcpy(&w, s.data() + i, 8);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

bool utf8_valid(std::string_view s) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  const std::size_t n = s.size();
  std::size_t i = 0;
  while (i < n) {
    if (i + 16 <= n && ascii_block(s, i) && ascii_block(s, i + 8)) {
      i += 16;
      continue;
    }
    const unsigned char b = p[i];
    if (b < 0x80) {
      ++i;
    } else if (b >= 0xC2 && b <= 0xDF) {  // the common case for Persian text
      if (i + 1 >= n || (p[i + 1] & 0xC0) != 0x80) return false;
      i += 2;
    } else {
      std::size_t bad = 0;
      const std::size_t len = sequence_at(s, i, bad);
      if (len == 0) return false;
      i += len;
    }
  }
  return true;
}

std::string utf8_lossy(std::string_view s) {
  std::string out;
  out.reserve(s.size());
  std::size_t i = 0;
  while (i < s.size()) {
    std::size_t bad = 0;
    const std::size_t len = sequence_at(s, i, bad);
    if (len == 0) {
      out += "\xEF\xBF\xBD";
      // bad is at least 1, so the loop always advances.
      i += bad;
    } else {
      out.append(s.substr(i, len));
      i += len;
    }
  }
  return out;
}

}  // namespace fw::assets
