/*
 * Feeds LineReader scripted bytes, timeouts and read errors through a ScriptedPort and checks the
 * outcome of successive read_line calls. The cases fix how it recovers: a timeout or error drops
 * the partial line, and an over-long line gives failures until its line feed has been passed.
 */
#include "line_reader.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include "case_name.hpp"
#include "scripted_port.hpp"

namespace kelo {
namespace {

using test::ReadError;
using test::ScriptedPort;
using test::Timeout;

struct LinesCase {
  const char* name;
  std::deque<test::Event> script;
  // The order matters, as one reader serves the whole case and carries its state from call to
  // call.
  std::vector<std::optional<std::string>> lines;  // one per read_line; nullopt: it failed
  friend void PrintTo(const LinesCase& c, std::ostream* out) { *out << c.name; }
};

class LineReaderTest : public testing::TestWithParam<LinesCase> {};

TEST_P(LineReaderTest, TakesLines) {
  ScriptedPort port(GetParam().script);
  LineReader reader(port);
  for (const auto& expected : GetParam().lines) {
    std::string line;
    const bool ok = reader.read_line(line);
    // Stops at the first mismatch, since later calls would be out of step with the list.
    ASSERT_EQ(ok, expected.has_value()) << "line " << line;
    if (ok) {
      EXPECT_EQ(line, *expected);
    }
  }
  // Events left over would mean that the reader asked the port for less than the script holds.
  EXPECT_EQ(port.events_left(), 0u);
}

// Defined before the cases that use it, as initialization follows this order. The bound counts the
// line feed: max_line - 1 characters plus "\n" pass, while max_line characters without one fail.
// In "bound_then_rest_dropped" the first call fails at the bound, the second drops "5\n", and the
// third returns "6\n".
const std::string at_bound(LineReader::max_line, 'x');

// The nine failures of "larger_than_buffer" follow from the ratio of buffer_size to max_line, so
// changing either constant can change that list.
INSTANTIATE_TEST_SUITE_P(
    Scripts, LineReaderTest,
    testing::Values(
        LinesCase{"lf_kept", {"5 kg\r\n"}, {"5 kg\r\n"}},
        LinesCase{"split_over_reads", {"1", "2.5 ", "kg\n"}, {"12.5 kg\n"}},
        LinesCase{"several_in_one_read", {"1\n\n2\n"}, {"1\n", "\n", "2\n"}},
        LinesCase{"timeout_drops_partial", {"12.", Timeout{}, "5 kg\n"}, {std::nullopt, "5 kg\n"}},
        LinesCase{"error_drops_partial", {"12.", ReadError{}, "5 kg\n"}, {std::nullopt, "5 kg\n"}},
        LinesCase{"timeout_before_any_byte", {Timeout{}, "5\n"}, {std::nullopt, "5\n"}},
        LinesCase{"at_bound_with_lf", {at_bound.substr(1) + "\n"}, {at_bound.substr(1) + "\n"}},
        LinesCase{
            "bound_then_rest_dropped", {at_bound + "5\n6\n"}, {std::nullopt, std::nullopt, "6\n"}},
        LinesCase{"bound_over_reads",
                  {at_bound.substr(10), at_bound.substr(0, 10) + "\nok\n"},
                  {std::nullopt, std::nullopt, "ok\n"}},
        LinesCase{"rest_longer_than_bound",
                  {at_bound + at_bound + "tail\nok\n"},
                  {std::nullopt, std::nullopt, std::nullopt, "ok\n"}},
        LinesCase{"rest_after_timeout_dropped",
                  {at_bound, Timeout{}, "rest\nok\n"},
                  {std::nullopt, std::nullopt, std::nullopt, "ok\n"}},
        LinesCase{"larger_than_buffer",
                  {std::string(LineReader::buffer_size + 100, 'y') + "\nok\n"},
                  {std::nullopt, std::nullopt, std::nullopt, std::nullopt, std::nullopt,
                   std::nullopt, std::nullopt, std::nullopt, std::nullopt, "ok\n"}}),
    test::CaseName());

// Bytes already buffered are handed out without touching the port again.
TEST(LineReader, ReadsThePortOnlyWhenItsBufferIsEmpty) {
  // One scripted read delivers two whole lines and the start of a third.
  ScriptedPort port({"1 kg\n2 kg\n3"});
  LineReader reader(port);
  std::string line;
  ASSERT_TRUE(reader.read_line(line));
  line.clear();
  ASSERT_TRUE(reader.read_line(line));
  EXPECT_EQ(line, "2 kg\n");
  // Still one read after two lines: the second came from the buffer, and the unfinished "3" did
  // not cause another read.
  EXPECT_EQ(port.reads(), 1);
}

}  // namespace
}  // namespace kelo
