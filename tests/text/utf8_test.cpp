/*
 * Checks the three UTF-8 functions of the framework against byte tables. decode_next reads one
 * character at a position, or reports how many bytes of an ill-formed sequence belong together;
 * lossy puts one U+FFFD in place of each such group; is_valid answers yes or no for the whole
 * text. The tables share many sequences, and the last test ties two of the functions together.
 */
#include "framework/utf8.hpp"

#include <gtest/gtest.h>

#include <string>

namespace {

using fw::utf8::decode_next;
using fw::utf8::invalid;
using fw::utf8::is_valid;
using fw::utf8::lossy;
using std::string_literals::operator""s;

// U+FFFD, the replacement character, encoded in UTF-8.
const std::string kFffd = "\xEF\xBF\xBD";

TEST(Utf8Decode, ReadsOneCharacterOrOneIllFormedSubpart) {
  struct Case {
    std::string bytes;
    std::size_t pos;
    char32_t code_point;
    // For an ill-formed sequence, the number of bytes to step over before decoding goes on.
    std::size_t length;
  };
  // The length covers the bytes that could still have begun a valid character. E2 82 lacks its
  // third byte, so it counts 2. In E0 9F BF the 9F can never follow E0, so the lead stands alone
  // and counts 1. The literal before "A" is split because A is a hex digit and would be read into
  // the escape.
  const Case cases[] = {
      {"\0"s, 0, 0, 1},
      {"a\x7F", 1, 0x7F, 1},
      {"\xC2\x80", 0, 0x80, 2},
      {"x\xDB\x8C", 1, 0x06CC, 2},  // Persian yeh
      {"\xE0\xA0\x80", 0, 0x800, 3},
      {"\xED\x9F\xBF", 0, 0xD7FF, 3},
      {"\xEF\xBF\xBF", 0, 0xFFFF, 3},
      {"\xF0\x90\x80\x80", 0, 0x10000, 4},
      {"\xF4\x8F\xBF\xBF", 0, 0x10FFFF, 4},
      {"\x80", 0, invalid, 1},
      {"\xC1\xBF", 0, invalid, 1},          // overlong
      {"\xE0\x9F\xBF", 0, invalid, 1},      // overlong
      {"\xED\xA0\x80", 0, invalid, 1},      // surrogate
      {"\xF0\x8F\xBF\xBF", 0, invalid, 1},  // overlong
      {"\xF4\x90\x80\x80", 0, invalid, 1},  // above U+10FFFF
      {"\xF5\x80\x80\x80", 0, invalid, 1},
      {"\xFF", 0, invalid, 1},
      {"\xE2\x82", 0, invalid, 2},  // cut short by the end
      {"\xF0\x9F\x98"
       "A",
       0, invalid, 3},  // cut short by a non-continuation
      {"\xE2\x82\xAC\xE2", 3, invalid, 1},
  };
  for (const Case& c : cases) {
    const fw::utf8::Decoded d = decode_next(c.bytes, c.pos);
    // PrintToString escapes the bytes, so ill-formed text stays readable in the report.
    EXPECT_EQ(d.code_point, c.code_point) << testing::PrintToString(c.bytes);
    EXPECT_EQ(d.length, c.length) << testing::PrintToString(c.bytes);
  }
}

// The checker skips ASCII sixteen bytes at a time and takes two-byte sequences on a short path.
TEST(Utf8Valid, ChecksEveryByteOnTheFastPaths) {
  const std::string ascii(16, 'a');
  struct Case {
    std::string bytes;
    bool valid;
  };
  // ascii.substr(1) is 15 bytes long, so DB lands at offset 15, the last place of the first block,
  // and 8C at offset 16, the first of the next. The row after it puts an "a" where the
  // continuation byte belongs.
  const Case cases[] = {
      {ascii + ascii, true},
      {ascii + "\x80", false},
      {ascii.substr(1) + "\xDB\x8C" + ascii, true},  // across the block edge
      {ascii.substr(1) + "\xDB" + ascii, false},
      {"\xDB", false},
      {"\xDB\xDB\x8C", false},
      {ascii + "\xED\xA0\x80" + ascii, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(is_valid(c.bytes), c.valid) << testing::PrintToString(c.bytes);
}

TEST(Utf8Lossy, ReplacesEachMaximalIllFormedSubpart) {
  struct Case {
    std::string in, out;
  };
  // E0 80 AF gives three replacements, since 80 may not follow E0 and each byte then fails by
  // itself. E2 82 is a proper beginning cut short and gives one.
  const Case cases[] = {
      {"abc", "abc"},
      {"\xE2\x82\xAC", "\xE2\x82\xAC"},
      {"\xF0\x9F\x98\x80", "\xF0\x9F\x98\x80"},
      {"\xEF\xBF\xBD", "\xEF\xBF\xBD"},
      {"\xFF", kFffd},
      {"\x80", kFffd},
      {"\xC0\x80", kFffd + kFffd},                          // overlong NUL
      {"\xC1\xBF", kFffd + kFffd},                          // overlong
      {"\xE0\x80\xAF", kFffd + kFffd + kFffd},              // overlong "/"
      {"\xED\xA0\x80", kFffd + kFffd + kFffd},              // surrogate
      {"\xF4\x90\x80\x80", kFffd + kFffd + kFffd + kFffd},  // above U+10FFFF
      {"\xE2\x82", kFffd},                                  // cut short
      {"ab\xE2\x82"
       "c",
       "ab" + kFffd + "c"},
      {"\xF0\x9F\x98"
       "A",
       kFffd + "A"},
      {"0123456789\xFF"
       "abcdefgh",
       "0123456789" + kFffd + "abcdefgh"},
      {"\0"s, "\0"s},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(lossy(c.in), c.out) << testing::PrintToString(c.in);
    // Text is valid exactly when lossy leaves it unchanged. This holds for an input that already
    // contains U+FFFD too, since that is a valid character.
    EXPECT_EQ(is_valid(c.in), c.in == c.out) << testing::PrintToString(c.in);
  }
}

}  // namespace
