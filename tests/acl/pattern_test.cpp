/*
 * Checks wildcard matching of labels and the detection of malformed patterns. Each case builds an
 * fw::acl::Pattern from its text and compares the result of matches with the expected one. The
 * static problem function is tested separately, because a pattern it reports can still be matched,
 * with the open bracket taken literally.
 */
#include <gtest/gtest.h>

#include "framework/acl.hpp"

namespace {

struct PatternCase {
  const char* pattern;
  const char* label;
  bool matches;
};

// Quotes both strings so that an empty pattern or label is visible in the test output.
void PrintTo(const PatternCase& c, std::ostream* os) {
  *os << '"' << c.pattern << "\" on \"" << c.label << '"';
}

class PatternMatch : public testing::TestWithParam<PatternCase> {};

TEST_P(PatternMatch, MatchesLikeTheShell) {
  const PatternCase& c = GetParam();
  EXPECT_EQ(fw::acl::Pattern(c.pattern).matches(c.label), c.matches)
      << '"' << c.pattern << "\" vs \"" << c.label << '"';
}

INSTANTIATE_TEST_SUITE_P(
    Cases, PatternMatch,
    testing::Values(
        // A literal matches only itself.
        PatternCase{"main", "main", true}, PatternCase{"main", "Main", false},
        PatternCase{"main", "main2", false}, PatternCase{"main", "mai", false},
        PatternCase{"main", "", false}, PatternCase{"", "", true}, PatternCase{"", "main", false},
        // Stars: any run, empty included; backtracking over several stars.
        PatternCase{"*", "", true}, PatternCase{"*", "anything at all", true},
        PatternCase{"main-*", "main-", true}, PatternCase{"main-*", "main-2", true},
        PatternCase{"main-*", "main", false}, PatternCase{"*-log", "a-b-log", true},
        PatternCase{"a*b*c", "axxbyyc", true}, PatternCase{"a*b*c", "axxbyy", false},
        PatternCase{"a*b*c", "abcbc", true}, PatternCase{"**a", "a", true},
        PatternCase{"*a*a*a*a*b", "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaaa", false},
        // Question mark: exactly one character, a whole UTF-8 one.
        PatternCase{"m?in", "main", true}, PatternCase{"m?in", "min", false},
        PatternCase{"?", "\xD9\x85", true}, PatternCase{"??", "\xD9\x85", false},
        // Brackets: sets, ranges, negation, a leading "]" as a member.
        PatternCase{"w[0-9]", "w7", true}, PatternCase{"w[0-9]", "wx", false},
        PatternCase{"w[!0-9]", "wx", true}, PatternCase{"w[!0-9]", "w7", false},
        PatternCase{"w[^0-9]", "w7", false}, PatternCase{"[]a]", "]", true},
        PatternCase{"[a-]", "-", true}, PatternCase{"[*]", "*", true},
        PatternCase{"[*]", "x", false},
        // A "[" without "]" stands for itself.
        PatternCase{"a[b", "a[b", true}, PatternCase{"a[b", "ab", false},
        // Stray bytes match only themselves, never "?" of a neighbour.
        PatternCase{"?", "\xFF", true}, PatternCase{"\xFF", "\xFF", true},
        PatternCase{"a?", "a\xD9", true}));

// The result is used as a truth value: true means there is a problem. In "[]" the "]" directly
// after "[" is a member of the set, so nothing closes the bracket, whereas "[]]" is complete. The
// last case shows that a closed bracket earlier on does not hide an open one later.
TEST(PatternProblem, OnlyAnUnclosedBracketIsAProblem) {
  EXPECT_FALSE(fw::acl::Pattern::problem("main"));
  EXPECT_FALSE(fw::acl::Pattern::problem("w[0-9]*"));
  EXPECT_FALSE(fw::acl::Pattern::problem("[]]"));
  EXPECT_TRUE(fw::acl::Pattern::problem("w[0-9"));
  EXPECT_TRUE(fw::acl::Pattern::problem("[]"));
  EXPECT_TRUE(fw::acl::Pattern::problem("[ok] then ["));
}

}  // namespace
