// The fallback texts of Winsock errors.

#include <gtest/gtest.h>

#include <string>

#include "winsock_text.hpp"

namespace {

// An empty text means that the code has no fallback sentence.
struct TextCase {
  std::string name;
  int code;
  std::string text;
};

void PrintTo(const TextCase& c, std::ostream* os) {
  *os << c.name;
}

class WinsockTextTest : public testing::TestWithParam<TextCase> {};

// The sentence is compared whole and without any "(os error ...)" ending, which belongs to
// os_error_text.
TEST_P(WinsockTextTest, Text) {
  EXPECT_EQ(kelo::os::winsock_text(GetParam().code), GetParam().text);
}

// The rows try both ends of the range, 10004 and 11004, and the places where a lookup could slip:
// 10005 lies inside the range but has no text, 11005 is one past the end, and -10061 must not be
// taken for 10061. Codes without a text give an empty string, not an error.
INSTANTIATE_TEST_SUITE_P(
    Codes, WinsockTextTest,
    testing::Values(
        TextCase{"first", 10004,
                 "A blocking operation was interrupted by a call to WSACancelBlockingCall."},
        TextCase{"would_block", 10035,
                 "A non-blocking socket operation could not be completed immediately."},
        TextCase{"timed_out", 10060,
                 "A connection attempt failed because the connected party did not properly "
                 "respond after a period of time, or established connection failed because "
                 "connected host has failed to respond."},
        TextCase{"refused", 10061,
                 "No connection could be made because the target machine actively refused it."},
        TextCase{"host_unreachable", 10065,
                 "A socket operation was attempted to an unreachable host."},
        TextCase{"last", 11004,
                 "The requested name is valid, but no data of the requested type was found."},
        // Not Winsock errors, or gaps between them.
        TextCase{"win32_error", 5, ""}, TextCase{"gap", 10005, ""}, TextCase{"past_end", 11005, ""},
        TextCase{"negative", -10061, ""}),
    [](const auto& row) { return row.param.name; });

}  // namespace
