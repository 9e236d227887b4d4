/*
 * Checks, decodes and repairs UTF-8 text. decode_next is the one place with the full rules, and
 * the other two functions walk the text by the length it returns. That length is at least one even
 * for bad bytes, so both walks come to an end. Validation adds shortcuts for plain ASCII and
 * two-byte characters.
 */
#include "framework/utf8.hpp"

#include <cstdint>
#include <cstring>

namespace fw::utf8 {

namespace {

// Only ASCII bytes have a clear top bit, so one mask tests eight at once in either byte order. The
// copy allows any alignment, but eight bytes must be readable.
bool ascii_block(const char* p) noexcept {
  std::uint64_t w;
  std::memcpy(&w, p, 8);
  return (w & 0x8080808080808080ULL) == 0;
}

}  // namespace

// The position must lie inside the text, because the lead byte is read without a check.
Decoded decode_next(std::string_view bytes, std::size_t pos) noexcept {
  const auto lead = static_cast<unsigned char>(bytes[pos]);
  if (lead < 0x80) return {lead, 1};
  std::size_t length = 0;
  char32_t c = 0;
  unsigned char low = 0x80;   // bounds of the second byte, which exclude overlong forms,
  unsigned char high = 0xBF;  // surrogates and code points above U+10FFFF
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, c = lead & 0x1Fu;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, c = lead & 0x0Fu;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, c = lead & 0x07u;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return {invalid, 1};
  }
  std::size_t k = 1;
  for (; k < length && pos + k < bytes.size(); ++k) {
    const auto b = static_cast<unsigned char>(bytes[pos + k]);
    if (b < (k == 1 ? low : 0x80) || b > (k == 1 ? high : 0xBF)) break;
    c = (c << 6) | (b & 0x3Fu);
  }
  // A broken sequence covers just the bytes that fitted: E2 82 41 gives invalid with length 2, and
  // 41 is then decoded as "A".
  if (k < length) return {invalid, k};
  return {c, length};
}

bool is_valid(std::string_view bytes) noexcept {
  const auto* p = reinterpret_cast<const unsigned char*>(bytes.data());
  const std::size_t n = bytes.size();
  std::size_t i = 0;
  while (i < n) {
    // Both blocks are read only when 16 bytes remain, so the shorter end goes through the single
    // steps below.
    if (i + 16 <= n && ascii_block(bytes.data() + i) && ascii_block(bytes.data() + i + 8)) {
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
      const Decoded d = decode_next(bytes, i);
      if (d.code_point == invalid) return false;
      i += d.length;
    }
  }
  return true;
}

std::string lossy(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  std::size_t i = 0;
  while (i < bytes.size()) {
    const Decoded d = decode_next(bytes, i);
    if (d.code_point == invalid) {
      // One U+FFFD replaces each broken sequence, not each byte. It takes three bytes, so the
      // result can outgrow the reserved size.
      out += "\xEF\xBF\xBD";
    } else {
      out.append(bytes.substr(i, d.length));
    }
    i += d.length;
  }
  return out;
}

}  // namespace fw::utf8
