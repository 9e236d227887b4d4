// "read_scale" on a Wine COM port backed by a pseudo-terminal (serial_wine.py sets it up).
// Wine's ReadFile waits the whole time-out even when bytes are there, so only data and texts
// are checked here, never how long a read took.

#include <gtest/gtest.h>
#include <windows.h>

#include <cstdlib>
#include <string>

#include "scale.hpp"

namespace {

std::string env(const char* name) {
  const char* value = std::getenv(name);
  return value ? value : "";
}

// Makes the scale send `bytes` (they wait in the port until read).
void scale_sends(const std::string& bytes) {
  if (bytes.empty()) return;
  const std::string path = env("KELO_SCALE_FEED");  // ASCII: a temporary directory
  const std::wstring feed(path.begin(), path.end());
  const HANDLE f = CreateFileW(feed.c_str(), GENERIC_WRITE, 0, nullptr, OPEN_EXISTING, 0, nullptr);
  ASSERT_NE(f, INVALID_HANDLE_VALUE) << "feed " << path;
  DWORD written = 0;
  ASSERT_TRUE(WriteFile(f, bytes.data(), static_cast<DWORD>(bytes.size()), &written, nullptr));
  ASSERT_EQ(written, bytes.size());
  CloseHandle(f);
}

std::string answer(const kelo::Outcome<std::string>& result) {
  if (const auto* text = std::get_if<std::string>(&result)) return "value: " + *text;
  return "error: " + std::get<kelo::ErrorText>(result).text;
}

const std::string kNoAnswer = "error: پاسخی از ترازو دریافت نشد";

struct ScaleCase {
  std::string name;
  std::string sent;
  std::string expected;
};

void PrintTo(const ScaleCase& c, std::ostream* os) {
  *os << c.name;
}

class ComPortTest : public testing::TestWithParam<ScaleCase> {};

TEST_P(ComPortTest, ReadsOneLine) {
  ASSERT_FALSE(env("KELO_SCALE_PORT").empty());
  scale_sends(GetParam().sent);
  EXPECT_EQ(answer(kelo::read_scale(env("KELO_SCALE_PORT"), 9600)), GetParam().expected);
}

INSTANTIATE_TEST_SUITE_P(
    Lines, ComPortTest,
    testing::Values(ScaleCase{"reading_trimmed", "   12.50 kg \r\n", "value: 12.50 kg"},
                    ScaleCase{"blank_line_then_reading", "\r\n 7.25 kg\r\n", "value: 7.25 kg"},
                    ScaleCase{"invalid_utf8_then_reading", "\xff\xfe 1\r\n3.10 kg\r\n",
                              "value: 3.10 kg"},
                    ScaleCase{"persian_reading", "وزن: ۱۲٫۵\n", "value: وزن: ۱۲٫۵"},
                    ScaleCase{"every_line_blank", "\r\n\r\n \r\n\t\r\n\r\n9.99\r\n", kNoAnswer},
                    ScaleCase{"tail_without_line_feed", "5.00", kNoAnswer}),
    [](const auto& row) { return row.param.name; });

TEST(ComPort, NameWithBackslashIsOpenedUnchanged) {
  scale_sends("4.40\n");
  EXPECT_EQ(answer(kelo::read_scale("\\\\.\\" + env("KELO_SCALE_PORT"), 9600)), "value: 4.40");
}

// What the scale sent after the reading is dropped with the port, not seen by the next call.
TEST(ComPort, NextCallSeesNothingLeftOver) {
  scale_sends("1.00\n2.00\n");
  EXPECT_EQ(answer(kelo::read_scale(env("KELO_SCALE_PORT"), 9600)), "value: 1.00");
  EXPECT_EQ(answer(kelo::read_scale(env("KELO_SCALE_PORT"), 9600)), kNoAnswer);
}

TEST(ComPort, MissingPortNamesItselfAndTheSystemText) {
  const std::string text = answer(kelo::read_scale("COM251", 9600));
  const std::string prefix = "error: پورت COM251: ";
  ASSERT_GT(text.size(), prefix.size()) << text;
  EXPECT_EQ(text.substr(0, prefix.size()), prefix) << text;
  EXPECT_NE(text.back(), ' ') << text;
}

}  // namespace
