/*
 * Converts text between UTF-16 and UTF-8 without losing errors silently: bad UTF-16 yields no
 * result, while bad UTF-8 bytes are carried over as lone low surrogates. Those surrogates make
 * utf16_to_utf8 refuse the string, which keeps a damaged name from turning into a different valid
 * one.
 */
#include "utf16.hpp"

#include <cstdint>

#include "framework/utf8.hpp"

namespace kelo {

namespace {

// Does no checking of its own: c must not be a surrogate, which utf16_to_utf8 rules out before
// calling.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

bool is_high(char16_t u) {
  return u >= 0xD800 && u <= 0xDBFF;
}
bool is_low(char16_t u) {
  return u >= 0xDC00 && u <= 0xDFFF;
}

}  // namespace

std::optional<std::string> utf16_to_utf8(std::u16string_view units) {
  std::string out;
  out.reserve(units.size());
  for (std::size_t i = 0; i < units.size(); ++i) {
    const char16_t u = units[i];
    // A low surrogate that belongs to a pair is skipped by the extra ++i below, so one met here
    // has no partner.
    if (is_low(u)) return std::nullopt;
    if (is_high(u)) {
      if (i + 1 >= units.size() || !is_low(units[i + 1])) return std::nullopt;
      // Each half carries 10 bits: D83D DE00 gives 0x10000 + (0x3D << 10) + 0x200 = 0x1F600.
      const char32_t c = 0x10000 + ((static_cast<char32_t>(u) - 0xD800) << 10) +
                         (static_cast<char32_t>(units[i + 1]) - 0xDC00);
      append_utf8(out, c);
      ++i;
    } else {
      append_utf8(out, u);
    }
  }
  return out;
}

std::u16string utf8_to_utf16(std::string_view text) {
  std::u16string out;
  // Enough for any input, as no sequence yields more units than it has bytes.
  out.reserve(text.size());
  std::size_t i = 0;
  while (i < text.size()) {
    const fw::utf8::Decoded d = fw::utf8::decode_next(text, i);
    if (d.code_point == fw::utf8::invalid) {
      // Each byte of a bad stretch becomes its own lone surrogate.
      out += static_cast<char16_t>(0xDC00 + static_cast<unsigned char>(text[i]));
      ++i;
      continue;
    }
    char32_t c = d.code_point;
    if (c >= 0x10000) {
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
    i += d.length;
  }
  return out;
}

}  // namespace kelo
