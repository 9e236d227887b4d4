/*
 * Checks the exact texts and numbers of the error helpers: a message followed by its code in hex,
 * the mapping of Win32 codes to HRESULT values, and, off Windows, the system's text with its error
 * number.
 */
#include <gtest/gtest.h>

#include <cerrno>

#include "system_error.hpp"

namespace kelo::os {
namespace {

TEST(SpoolerErrorText, MessageThenCodeAsEightUpperCaseHexDigits) {
  // 1801 is 0x709, which the mapping puts under 0x80070000; the line break at the message's end is
  // dropped.
  EXPECT_EQ(spooler_error_text("The printer name is invalid.\r\n", hresult_from_win32(1801)),
            "The printer name is invalid. (0x80070709)");
  EXPECT_EQ(spooler_error_text("No such file or directory", 0x500),
            "No such file or directory (0x00000500)");
  EXPECT_EQ(spooler_error_text("", 0xabcdef), "0x00ABCDEF");
  // A message of nothing but whitespace counts as empty, so the code stands without parentheses.
  EXPECT_EQ(spooler_error_text(" \r\n", 0x80070005), "0x80070005");
}

TEST(HresultFromWin32, MapsErrorsIntoTheWin32Facility) {
  EXPECT_EQ(hresult_from_win32(0), 0u);
  EXPECT_EQ(hresult_from_win32(5), 0x80070005u);
  EXPECT_EQ(hresult_from_win32(122), 0x8007007Au);
  // A value that is already an HRESULT passes through unchanged.
  EXPECT_EQ(hresult_from_win32(0x8007007Au), 0x8007007Au);
}

#ifndef _WIN32  // the Windows texts are checked with the Winsock ones in tests/windows
TEST(OsErrorText, SystemTextWithTheErrorNumber) {
  EXPECT_EQ(os_error_text(ECONNREFUSED), "Connection refused (os error 111)");
  EXPECT_EQ(os_error_text(ETIMEDOUT), "Connection timed out (os error 110)");
}
#endif

}  // namespace
}  // namespace kelo::os
