/*
 * Checks how spooler records with UTF-16 names become printer entries, and how those entries are
 * written as JSON. A table of names goes through `printer_from_info`, and where a name results,
 * back through `utf8_to_utf16` to prove that the address still identifies the same printer. Text
 * that is not well formed yields an empty name instead of a repaired one. The later tests cover
 * whole lists and the conversion from UTF-8.
 */
#include <gtest/gtest.h>

#include <cctype>
#include <optional>

#include "printer_info.hpp"
#include "utf16.hpp"

namespace kelo {
namespace {

// An empty `name` is expected both for empty text and for units that are not well-formed UTF-16.
struct NameRow {
  const char* what;
  std::u16string units;  // without the NUL
  std::string name;
};

void PrintTo(const NameRow& row, std::ostream* os) {
  *os << row.what;
}

// U+1F5A8 is the pair D83D DDA8 in UTF-16 and four bytes in UTF-8. In the row with two high
// surrogates the second one does form a pair, yet the unpaired first is enough to empty the whole
// name.
const std::vector<NameRow> kNames = {
    {"ascii", u"EPSON TM-T20", "EPSON TM-T20"},
    {"empty", u"", ""},
    {"persian", u"چاپگر صندوق", "چاپگر صندوق"},
    {"zwnj kept", u"می\u200Cشود", "می\u200Cشود"},
    {"beyond U+FFFF", u"P\U0001F5A8", "P\xF0\x9F\x96\xA8"},
    {"spaces kept at both ends", u"  P  ", "  P  "},
    {"lone low surrogate", std::u16string(u"ab") + char16_t(0xDC00) + u"cd", ""},
    {"high surrogate then a letter", std::u16string(u"ab") + char16_t(0xD83D) + u"c", ""},
    {"high surrogate last", std::u16string(u"ab") + char16_t(0xD83D), ""},
    {"two high surrogates", std::u16string{char16_t(0xD83D), char16_t(0xD83D), char16_t(0xDDA8)},
     ""},
    {"U+FFFF and U+E000 are characters", u"\uFFFF\uE000", "\xEF\xBF\xBF\xEE\x80\x80"},
    {"U+0800 and U+07FF", u"\u0800\u07FF", "\xE0\xA0\x80\xDF\xBF"},
};

class NameDecoding : public ::testing::TestWithParam<NameRow> {};

TEST_P(NameDecoding, NameAndAddressAreTheStrictUtf8Text) {
  const NameRow& row = GetParam();
  // The text after the NUL shows that decoding stops there. The record only points into this
  // buffer, which must therefore outlive the call.
  std::u16string buffer = row.units + char16_t(0) + u"after the NUL";
  PRINTER_INFO_4W record{reinterpret_cast<SpoolerChar*>(buffer.data()), nullptr, 0x40};
  const PrinterInfo info = printer_from_info(record);
  EXPECT_EQ(info.name, row.name);
  EXPECT_EQ(info.address, row.name);
  EXPECT_EQ(info.kind, "usb");
  // Rows with an empty name are left out, because malformed units cannot be recovered from it.
  if (!row.name.empty()) {
    // The address leads print_raw back to the very same spooler name.
    EXPECT_EQ(utf8_to_utf16(info.address), row.units);
  }
}

// GoogleTest accepts only letters, digits and underscores in test names, so "beyond U+FFFF"
// becomes "beyond_U_FFFF". The results must also stay distinct from row to row.
INSTANTIATE_TEST_SUITE_P(Names, NameDecoding, ::testing::ValuesIn(kNames), [](const auto& i) {
  std::string name = i.param.what;
  for (char& c : name) {
    if (!std::isalnum(static_cast<unsigned char>(c))) c = '_';
  }
  return name;
});

// A malformed name and a null name each still give an entry with empty text, so four records make
// four entries in the same order.
TEST(PrinterList, KeepsOrderAndSkipsNothing) {
  std::u16string a = u"A", bad = {char16_t(0xDC01)}, c = u"چ";
  std::vector<PRINTER_INFO_4W> records{
      {reinterpret_cast<SpoolerChar*>(a.data()), nullptr, 0},
      {reinterpret_cast<SpoolerChar*>(bad.data()), nullptr, 0},
      {nullptr, nullptr, 0},
      {reinterpret_cast<SpoolerChar*>(c.data()), nullptr, 0},
  };
  std::vector<PrinterInfo> list;
  append_printers(records.data(), records.size(), list);
  const std::vector<PrinterInfo> expected{
      {"A", "usb", "A"}, {"", "usb", ""}, {"", "usb", ""}, {"چ", "usb", "چ"}};
  EXPECT_EQ(list, expected);

  std::vector<PrinterInfo> none;
  // A null array is accepted together with a count of zero.
  append_printers(nullptr, 0, none);
  EXPECT_TRUE(none.empty());
}

TEST(PrinterList, JsonIsCompactWithKeysInOrder) {
  EXPECT_EQ(to_json(std::vector<PrinterInfo>{}), "[]");
  EXPECT_EQ(
      to_json(std::vector<PrinterInfo>{{"a\"\\", "usb", "x"}, {"ب", "network", "1.2.3.4:9100"}}),
      R"([{"name":"a\"\\","kind":"usb","address":"x"},)"
      R"({"name":"ب","kind":"network","address":"1.2.3.4:9100"}])");
}

TEST(Utf8ToUtf16, InvalidBytesNeverDecodeBackToAName) {
  // CUPS hands out UTF-8; a byte that is not becomes a lone surrogate, hence an empty name.
  for (std::string bad :
       {std::string("a\xFF"), std::string("\xC0\x80"), std::string("\xED\xA0\x80"),
        std::string("\xE0\xA0"), std::string("\xF4\x90\x80\x80")}) {
    // The inputs are, in turn, a byte that never occurs in UTF-8, an overlong NUL, an encoded
    // surrogate, a sequence cut short and a value above U+10FFFF.
    EXPECT_EQ(utf16_to_utf8(utf8_to_utf16(bad)), std::nullopt) << bad;
  }
  EXPECT_EQ(utf8_to_utf16("P\xF0\x9F\x96\xA8"), u"P\U0001F5A8");
}

}  // namespace
}  // namespace kelo
