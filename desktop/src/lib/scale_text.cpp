/*
 * Validates and trims scale text by whole code points rather than bytes, leaning on the
 * framework's UTF-8 decoder. Trimming returns a view into the caller's text, which must outlive
 * it.
 */
#include "scale_text.hpp"

#include <cstddef>

#include "framework/utf8.hpp"

namespace kelo {
namespace {

unsigned char byte_at(std::string_view s, std::size_t i) {
  return static_cast<unsigned char>(s[i]);
}

bool is_white_space(char32_t c) {
  switch (c) {
    case U'\t':
    case U'\n':
    case U'\v':
    case U'\f':
    case U'\r':
    case U' ':
    case U'\u0085':
    case U'\u00A0':
    case U'\u1680':
    case U'\u2028':
    case U'\u2029':
    case U'\u202F':
    case U'\u205F':
    case U'\u3000':
      return true;
    default:
      // U+2000 to U+200A are the spaces of fixed width; the zero-width U+200B is not trimmed.
      return c >= U'\u2000' && c <= U'\u200A';
  }
}

bool is_continuation(unsigned char b) {
  return (b & 0xC0) == 0x80;
}

}  // namespace

bool is_utf8(std::string_view bytes) {
  return fw::utf8::is_valid(bytes);
}

// fw::utf8::invalid is never white space, so a bad sequence stops the trim.
std::string_view trim_white_space(std::string_view text) {
  std::size_t begin = 0;
  while (begin < text.size()) {
    const fw::utf8::Decoded d = fw::utf8::decode_next(text, begin);
    if (!is_white_space(d.code_point)) break;
    begin += d.length;
  }
  std::size_t end = text.size();
  while (end > begin) {
    // Step back from the last byte to its lead byte: for U+00A0, stored as C2 A0, start moves from
    // A0 to C2.
    std::size_t start = end - 1;
    while (start > begin && is_continuation(byte_at(text, start))) --start;
    const fw::utf8::Decoded d = fw::utf8::decode_next(text, start);
    if (d.length != end - start || !is_white_space(d.code_point)) break;
    end = start;
  }
  return text.substr(begin, end - begin);
}

}  // namespace kelo
