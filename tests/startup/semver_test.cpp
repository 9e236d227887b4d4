/*
 * Checks the version parser against tables of well-formed and malformed texts. Good texts must
 * also print back unchanged, so parsing may lose nothing.
 */
#include <gtest/gtest.h>
#include <framework/semver.hpp>

namespace {

struct Good {
  const char* text;
  fw::Version want;
};

TEST(Semver, ParsesValidVersions) {
  // Each number may fill 64 bits: 18446744073709551615 is accepted, and the rejection table holds
  // the value one higher.
  const Good cases[] = {
      {"1.0.0", {1, 0, 0, "", ""}},
      {"0.0.0", {0, 0, 0, "", ""}},
      {"10.20.30", {10, 20, 30, "", ""}},
      {"1.2.3-alpha.1", {1, 2, 3, "alpha.1", ""}},
      {"1.2.3-0.3.7", {1, 2, 3, "0.3.7", ""}},
      {"1.2.3+build.5", {1, 2, 3, "", "build.5"}},
      {"1.2.3-rc.1+007", {1, 2, 3, "rc.1", "007"}},  // leading zeros are fine in build data
      {"1.2.3-x-y", {1, 2, 3, "x-y", ""}},
      {"18446744073709551615.0.0", {18446744073709551615ull, 0, 0, "", ""}},
  };
  for (const auto& c : cases) {
    auto v = fw::parse_version(c.text);
    ASSERT_TRUE(v) << c.text;
    EXPECT_EQ(*v, c.want) << c.text;
    EXPECT_EQ(fw::to_string(*v), c.text);
  }
}

TEST(Semver, RejectsMalformedVersions) {
  // "1.0.0-01" fails because a numeric pre-release part may not start with zero, though a lone 0
  // may stand there, as in "1.2.3-0.3.7".
  const char* cases[] = {
      "",          "1",      "1.0",    "1.0.0.0", "v1.0.0",     "01.0.0",
      "1.00.0",    "1.0.-1", "1.0.0-", "1.0.0+",  "1.0.0-a..b", "1.0.0-01",
      "1.0.0-a_b", " 1.0.0", "1.0.0 ", "1..0",    "1.0.0-é",    "18446744073709551616.0.0",
      "a.b.c",     "1.0.x",
  };
  for (const char* text : cases) EXPECT_FALSE(fw::parse_version(text)) << '"' << text << '"';
}

}  // namespace
