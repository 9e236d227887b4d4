// The path-string helpers, against the usual results of a script runtime's POSIX path module.
#include <gtest/gtest.h>

#include "modules/path_strings.hpp"

namespace {

using namespace fw::modules;

// One row of the table: `fn` selects the helper by name. Both input and result are text, with
// `is_absolute` mapped to "true" or "false", so helpers returning a string and the one returning a
// bool share one table.
struct StringCase {
  const char* fn;
  std::string input;
  std::string expected;
};

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// `StringCase`. A failing row then prints as `dirname(/a/b/)`.
void PrintTo(const StringCase& c, std::ostream* os) {
  *os << c.fn << "(" << c.input << ")";
}

class PathString : public ::testing::TestWithParam<StringCase> {};

TEST_P(PathString, Gives) {
  const auto& c = GetParam();
  const std::string fn = c.fn;
  // `fn` must be one of the five names below; with no match `got` stays empty and is compared as
  // it is.
  std::string got;
  if (fn == "normalize") got = normalize_path(c.input);
  if (fn == "dirname") got = path_dirname(c.input);
  if (fn == "extname") got = path_extname(c.input);
  if (fn == "basename") got = path_basename(c.input);
  if (fn == "is_absolute") got = path_is_absolute(c.input) ? "true" : "false";
  EXPECT_EQ(got, c.expected);
}

INSTANTIATE_TEST_SUITE_P(
    Path, PathString,
    ::testing::Values(
        StringCase{"normalize", "", "."}, StringCase{"normalize", "/", "/"},
        StringCase{"normalize", "//a//b/", "/a/b/"}, StringCase{"normalize", "/a/./b/../c", "/a/c"},
        StringCase{"normalize", "/../../x", "/x"},  // nothing above the root
        StringCase{"normalize", "a/../../b", "../b"}, StringCase{"normalize", "./", "./"},
        StringCase{"normalize", "a/..", "."}, StringCase{"normalize", "...", "..."},
        StringCase{"dirname", "/a/b/c", "/a/b"}, StringCase{"dirname", "/a/b/", "/a"},
        StringCase{"dirname", "a", "."}, StringCase{"dirname", "/a", "/"},
        StringCase{"dirname", "/", "/"}, StringCase{"dirname", "", "."},
        StringCase{"dirname", "a//b", "a"}, StringCase{"extname", "index.html", ".html"},
        StringCase{"extname", "a.tar.gz", ".gz"}, StringCase{"extname", ".bashrc", ""},
        StringCase{"extname", "a.", "."}, StringCase{"extname", "a/b.txt/", ".txt"},
        StringCase{"extname", "a.b/c", ""}, StringCase{"extname", "..", ""},
        StringCase{"basename", "/a/b.html", "b.html"}, StringCase{"basename", "/a/b/", "b"},
        StringCase{"basename", "/", ""}, StringCase{"basename", "b", "b"},
        StringCase{"is_absolute", "/x", "true"}, StringCase{"is_absolute", "x/y", "false"},
        StringCase{"is_absolute", "", "false"}));

// The extension is matched as a plain suffix, dot or no dot: "html" taken off "b.html" leaves
// "b.", while ".htm" is no suffix of it and changes nothing.
TEST(Path, BasenameDropsOnlyAWholeMatchingExtension) {
  EXPECT_EQ(path_basename("/a/b.html", ".html"), "b");
  EXPECT_EQ(path_basename("/a/b.html", "html"), "b.");
  EXPECT_EQ(path_basename("/a/.html", ".html"), ".html");  // never to nothing
  EXPECT_EQ(path_basename("/a/b.html", ".htm"), "b.html");
}

TEST(Path, JoinAndResolve) {
  // The empty part adds nothing, so the joined text normalizes like "a/../b/c/": ".." removes "a",
  // and the final slash survives.
  EXPECT_EQ(join_paths({"a", "", "../b", "c/"}), "b/c/");
  EXPECT_EQ(join_paths({}), ".");
  EXPECT_EQ(join_paths({"/", "..", "x"}), "/x");
  // The last absolute part wins: "/b" discards both "a" and the working directory.
  EXPECT_EQ(resolve_paths({"a", "/b", "c"}, "/cwd"), "/b/c");
  // Unlike joining, resolving drops the final slash: "/cwd/a/../x/" ends as "/cwd/x".
  EXPECT_EQ(resolve_paths({"a/", "../x/"}, "/cwd"), "/cwd/x");
  EXPECT_EQ(resolve_paths({}, "/cwd"), "/cwd");
  EXPECT_EQ(resolve_paths({"/"}, "/cwd"), "/");
}

}  // namespace
