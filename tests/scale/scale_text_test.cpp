/*
 * Checks the two text helpers for scale lines, is_utf8 and trim_white_space, each with its own
 * table of named rows and one parameterised test. The validation table walks the borders of
 * well-formed UTF-8, with a legal sequence beside its illegal neighbour. The trimming table
 * separates real white space from characters that merely look or end like it. The helpers are
 * called on plain strings, so no port or reader is involved and the rows are independent of each
 * other.
 */
#include "scale_text.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.hpp"

namespace kelo {
namespace {

struct Utf8Case {
  const char* name;
  // A std::string rather than a pointer, so that a row can hold a zero byte in the middle.
  std::string bytes;
  bool valid;
  friend void PrintTo(const Utf8Case& c, std::ostream* out) { *out << c.name; }
};

class Utf8Test : public testing::TestWithParam<Utf8Case> {};

TEST_P(Utf8Test, Validates) {
  EXPECT_EQ(is_utf8(GetParam().bytes), GetParam().valid);
}

// ED 9F BF is U+D7FF and passes, while ED A0 80 would be U+D800, a surrogate, and fails. F4 8F BF
// BF is U+10FFFF; F4 90 80 80 would be U+110000. E0 80 AF spells "/" in three bytes, which is
// overlong. The nul row gives its length because a plain literal would end at the zero byte, and
// \000 uses up the three octal digits an escape may have, which leaves the 2 as a character.
INSTANTIATE_TEST_SUITE_P(
    Sequences, Utf8Test,
    testing::Values(Utf8Case{"empty", "", true}, Utf8Case{"ascii", "12.5 kg\r\n", true},
                    Utf8Case{"nul", std::string("1\0002", 3), true},
                    Utf8Case{"persian", "\u06F1\u06F2 \u06A9\u06CC\u0644\u0648", true},
                    Utf8Case{"last_before_surrogates", "\xED\x9F\xBF", true},
                    Utf8Case{"first_after_surrogates", "\xEE\x80\x80", true},
                    Utf8Case{"four_bytes", "\xF0\x9D\x84\x9E", true},
                    Utf8Case{"highest", "\xF4\x8F\xBF\xBF", true},
                    Utf8Case{"lone_continuation", "\x80", false},
                    Utf8Case{"lead_ff", "5\xFF kg", false}, Utf8Case{"lead_c0", "\xC0\xAF", false},
                    Utf8Case{"overlong_three", "\xE0\x80\xAF", false},
                    Utf8Case{"overlong_four", "\xF0\x8F\xBF\xBF", false},
                    Utf8Case{"surrogate", "\xED\xA0\x80", false},
                    Utf8Case{"above_highest", "\xF4\x90\x80\x80", false},
                    Utf8Case{"lead_f5", "\xF5\x80\x80\x80", false},
                    Utf8Case{"truncated_at_end", "kg\xE2\x82", false},
                    Utf8Case{"truncated_inside", "\xE2\x82kg", false},
                    Utf8Case{"latin1", "5 \xB0", false}),
    test::CaseName());

struct TrimCase {
  const char* name;
  std::string text;
  // What must remain once both ends are stripped. White space inside is kept: "  12.5   kg \r\n"
  // gives "12.5   kg", with its three inner spaces.
  std::string trimmed;
  friend void PrintTo(const TrimCase& c, std::ostream* out) { *out << c.name; }
};

class TrimTest : public testing::TestWithParam<TrimCase> {};

// The comparison is byte for byte, so cutting a multi-byte character in half at either end shows
// up as a failure.
TEST_P(TrimTest, Trims) {
  EXPECT_EQ(trim_white_space(GetParam().text), GetParam().trimmed);
}

// Every white-space code point on both sides at once, then the look-alikes that are not white
// space and must stay.
INSTANTIATE_TEST_SUITE_P(
    Lines, TrimTest,
    testing::Values(
        TrimCase{"empty", "", ""}, TrimCase{"blank_crlf", " \t \r\n", ""},
        TrimCase{"inside_kept", "  12.5   kg \r\n", "12.5   kg"},
        TrimCase{"ascii_set", "\t\n\v\f\r 5\t\n\v\f\r ", "5"},
        TrimCase{"unicode_set",
                 "\u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
                 "\u200A\u2028\u2029\u202F\u205F\u30005",
                 "5"},
        TrimCase{"unicode_set_after",
                 "5\u0085\u00A0\u1680\u2000\u2001\u2002\u2003\u2004\u2005\u2006\u2007\u2008\u2009"
                 "\u200A\u2028\u2029\u202F\u205F\u3000",
                 "5"},
        TrimCase{"only_unicode_space", "\u3000\u2028\u00A0", ""},
        TrimCase{"zero_width_space_kept", "\u200B5\u200B", "\u200B5\u200B"},
        TrimCase{"bom_kept", "\uFEFF5\uFEFF", "\uFEFF5\uFEFF"},
        TrimCase{"mongolian_vowel_separator_kept", "\u180E5\u180E", "\u180E5\u180E"},
        TrimCase{"zwnj_kept", "\u200C5\u200C", "\u200C5\u200C"},
        TrimCase{"nul_kept", std::string(" \0 ", 3), std::string("\0", 1)},
        // U+0145 ends in the byte 0x85 and U+0120 in 0xA0, the last bytes of U+0085 and U+00A0.
        TrimCase{"byte_lookalikes_kept", "\u0145 5 \u0120", "\u0145 5 \u0120"},
        TrimCase{"persian_reading", "\u00A0\u06F1\u06F2\u066B\u06F5 \u06A9\u06CC\u0644\u0648\r\n",
                 "\u06F1\u06F2\u066B\u06F5 \u06A9\u06CC\u0644\u0648"}),
    test::CaseName());

}  // namespace
}  // namespace kelo
