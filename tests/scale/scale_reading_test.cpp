/*
 * Plays scripted serial input into read_reading and checks what comes out. Each row pairs a script
 * with the trimmed line expected as the reading, or with the one error text shared by the failing
 * rows. ScriptedPort hands the script out chunk by chunk and reports time-outs once it is empty,
 * so a row falls silent without listing them. Together the rows pin a budget of five: four blank
 * lines or time-outs before a reading are survived, five are not.
 */
#include "scale_reading.hpp"

#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "case_name.hpp"
#include "line_reader.hpp"
#include "scripted_port.hpp"

namespace kelo {
namespace {

using test::ReadError;
using test::ScriptedPort;
using test::Timeout;

const std::string no_answer = "پاسخی از ترازو دریافت نشد";
// Five lines that trim to nothing. The reading that follows them in the script must no longer be
// returned.
const std::string crlf_x5 = "\r\n\r\n\r\n\r\n\r\n";

struct ReadingCase {
  const char* name;
  std::deque<test::Event> script;
  std::string expected;
  bool is_error;
  // Without this GoogleTest would print the parameter as a dump of the struct's raw bytes.
  friend void PrintTo(const ReadingCase& c, std::ostream* out) { *out << c.name; }
};

ReadingCase value(const char* name, std::deque<test::Event> script, std::string expected) {
  return {name, std::move(script), std::move(expected), false};
}
ReadingCase failure(const char* name, std::deque<test::Event> script) {
  return {name, std::move(script), no_answer, true};
}

class ReadingTest : public testing::TestWithParam<ReadingCase> {};

TEST_P(ReadingTest, Reads) {
  // The port consumes its own copy of the script, so the test parameter stays intact.
  ScriptedPort port(GetParam().script);
  const Outcome<std::string> got = read_reading(port);
  if (GetParam().is_error) {
    // Stops here on the wrong alternative, because std::get below would throw.
    ASSERT_TRUE(std::holds_alternative<ErrorText>(got));
    EXPECT_EQ(std::get<ErrorText>(got).text, GetParam().expected);
  } else {
    // The streamed text is evaluated only when the assertion fails, so a good reading never
    // reaches std::get<ErrorText>.
    ASSERT_TRUE(std::holds_alternative<std::string>(got)) << std::get<ErrorText>(got).text;
    EXPECT_EQ(std::get<std::string>(got), GetParam().expected);
  }
}

// A run of exactly the bound, with no line end. Followed by "\n2 kg\n" it is passed over and "2
// kg" is read; followed by "12 kg\n" those characters still belong to the long line and must not
// be reported as a weight.
const std::string long_line(LineReader::max_line, '7');

INSTANTIATE_TEST_SUITE_P(
    Scripts, ReadingTest,
    testing::Values(value("blanks_and_crlf", {"   12.5  kg \r\n"}, "12.5  kg"),
                    value("blank_then_reading", {"\r\n12.5 kg\r\n"}, "12.5 kg"),
                    value("four_blank_then_reading", {"\r\n \r\n\t\r\n\u3000\r\n5 kg\r\n"}, "5 kg"),
                    failure("five_blank_then_reading", {crlf_x5 + "5 kg\r\n"}),
                    value("not_utf8_then_reading",
                          {"5 \xB0"
                           "C\r\n12 kg\r\n"},
                          "12 kg"),
                    value("trimmed_away_unicode_blank", {"\u00A0\u2028\r\n7 kg\n"}, "7 kg"),
                    failure("silent", {}),
                    value("timeouts_then_reading",
                          {Timeout{}, Timeout{}, Timeout{}, Timeout{}, "3 kg\n"}, "3 kg"),
                    failure("five_timeouts_then_reading",
                            {Timeout{}, Timeout{}, Timeout{}, Timeout{}, Timeout{}, "3 kg\n"}),
                    failure("read_errors",
                            {ReadError{}, ReadError{}, ReadError{}, ReadError{}, ReadError{}}),
                    value("partial_dropped_after_timeout", {"12.5 k", Timeout{}, "g\r\n"}, "g"),
                    failure("tail_then_silence", {"\r\n12.5 k"}),
                    value("streaming_tail_first", {"5 kg\r\n12.5 kg\r\n12.5 kg\r\n"}, "5 kg"),
                    value("line_over_bound_then_reading", {long_line + "\n2 kg\n"}, "2 kg"),
                    failure("tail_of_long_line_never_a_reading", {long_line + "12 kg\n"}),
                    failure("five_bounds_then_reading", {long_line + long_line + long_line +
                                                         long_line + long_line + "2 kg\n"})),
    test::CaseName());

}  // namespace
}  // namespace kelo
