/*
 * Checks that aclgen resolves permission catalogues and grants into allowed and denied commands,
 * and that it refuses inconsistent data with a specific message. Small helpers write the JSON
 * text, and run() parses it and resolves it within the test process. The table of bad inputs and
 * the resolving test both go through run(), so they cover parsing and resolving together. The last
 * test starts the built program through a shell instead, to check its exit status, its output and
 * that it leaves no generated file.
 */
#include <gtest/gtest.h>
#include <sys/wait.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "model.hpp"

namespace {

using nlohmann::json;

// A catalogue whose commands each have their allow and deny permission.
std::string catalogue(const std::string& key, const std::string& members,
                      const std::vector<std::string>& commands) {
  // Starting from an array keeps "permissions" as [] when there are no commands; a default json
  // value would be written as null.
  json perms = json::array();
  for (const auto& c : commands) {
    std::string h = c;
    // Permission names use hyphens where commands use underscores: "two_words" gets
    // "allow-two-words" and "deny-two-words", while the command inside each keeps its own
    // spelling.
    for (char& ch : h) ch = ch == '_' ? '-' : ch;
    perms.push_back({{"identifier", "allow-" + h}, {"allow", {c}}});
    perms.push_back({{"identifier", "deny-" + h}, {"deny", {c}}});
  }
  // members is the text of a JSON array and is parsed here, so a case can list the default set's
  // members just as a catalogue would.
  return json{{"key", key},
              {"default", {{"description", ""}, {"permissions", json::parse(members)}}},
              {"permissions", perms}}
      .dump();
}

// Pastes both arguments in as raw JSON, so each must already be a complete array. The identifier
// is fixed to "main", which is why two calls to this helper are enough for the case of a grant
// defined twice.
std::string grant(const std::string& members, const std::string& windows = R"(["main"])") {
  return R"({"identifier": "main", "windows": )" + windows + R"(, "permissions": )" + members + "}";
}

// Takes the same path for good and bad data. Catalogues are all parsed before any grant, and
// resolve comes last, so with several faults the earliest stage reports first. The names "c0",
// "g0" and so on stand in for file names and can appear in messages, as in "c0: catalogue a:
// permission allow-one has no command".
aclgen::Resolved run(const std::vector<std::string>& catalogues,
                     const std::vector<std::string>& grants) {
  std::vector<aclgen::Catalogue> cs;
  for (std::size_t i = 0; i < catalogues.size(); ++i)
    cs.push_back(aclgen::parse_catalogue(json::parse(catalogues[i]), "c" + std::to_string(i)));
  std::vector<aclgen::Grant> gs;
  for (std::size_t i = 0; i < grants.size(); ++i)
    gs.push_back(aclgen::parse_grant(json::parse(grants[i]), "g" + std::to_string(i)));
  return aclgen::resolve(std::move(cs), std::move(gs));
}

// One input that must be refused. The name also becomes part of the test's name, so it has to be
// unique and made of letters, digits or underscores.
struct BadData {
  const char* name;
  std::vector<std::string> catalogues;
  std::vector<std::string> grants;
  const char* message;  // part of the error text
};

// GoogleTest calls this to describe the parameter; without it a failure would show the struct as
// raw bytes.
void PrintTo(const BadData& c, std::ostream* os) {
  *os << c.name;
}

class GeneratorRefuses : public testing::TestWithParam<BadData> {};

TEST_P(GeneratorRefuses, WithAClearMessage) {
  const BadData& c = GetParam();
  try {
    // The result is dropped because returning at all is the failure. Only aclgen::Error counts as
    // a refusal, so an exception of an unrelated type also fails the test.
    run(c.catalogues, c.grants);
    FAIL() << "accepted";
  } catch (const aclgen::Error& e) {
    EXPECT_NE(std::string(e.what()).find(c.message), std::string::npos) << e.what();
  }
}

// A consistent catalogue for the grant cases, so that the fault they report can only come from the
// grant.
const std::string ok_a = catalogue("a", R"(["allow-one"])", {"one"});

// Each case should hold a single fault, or another check may report first. Permissions with a
// missing, wrong or repeated command are written as plain JSON because catalogue() always produces
// a matching pair. A bare member belongs to its own catalogue, so "default" inside a is a:default
// and forms a cycle with itself. In a qualified name the last colon splits off the member:
// "core:nope:default" looks for catalogue "core:nope".
INSTANTIATE_TEST_SUITE_P(
    Cases, GeneratorRefuses,
    testing::Values(
        BadData{"DanglingCatalogue",
                {catalogue("core", R"(["core:nope:default"])", {})},
                {},
                "there is no catalogue \"core:nope\""},
        BadData{"DanglingPermission",
                {catalogue("a", R"(["allow-missing"])", {"one"})},
                {},
                "names \"allow-missing\", which catalogue a does not define"},
        BadData{"PermissionWithoutCommand",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one"}]})"},
                {},
                "c0: catalogue a: permission allow-one has no command"},
        BadData{"PermissionWithEmptyLists",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one", "allow": [], "deny": []}]})"},
                {},
                "has no command"},
        BadData{"PermissionWithTwoCommands",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one", "allow": ["one", "two"]}]})"},
                {},
                "has more than one command"},
        BadData{"MisnamedPermission",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one", "deny": ["one"]}]})"},
                {},
                "should be named \"deny-one\""},
        BadData{"CommandWithoutDeny",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one", "allow": ["one"]}]})"},
                {},
                "command \"one\" has no deny permission"},
        BadData{"DuplicatePermission",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permissions": [{"identifier": "allow-one", "allow": ["one"]},
                                    {"identifier": "deny-one", "deny": ["one"]},
                                    {"identifier": "allow-one", "allow": ["one"]}]})"},
                {},
                "catalogue a defines \"allow-one\" twice"},
        BadData{"DuplicateCatalogue", {ok_a, ok_a}, {}, "catalogue \"a\" is defined twice"},
        BadData{"DuplicateSetMember",
                {catalogue("a", R"(["allow-one", "allow-one"])", {"one"})},
                {},
                "set a:default lists \"allow-one\" twice"},
        BadData{"Cycle",
                {catalogue("a", R"(["b:default"])", {}), catalogue("b", R"(["a:default"])", {})},
                {},
                "sets form a cycle: a:default -> b:default -> a:default"},
        BadData{"SelfCycle",
                {catalogue("a", R"(["default"])", {})},
                {},
                "sets form a cycle: a:default -> a:default"},
        BadData{"UnknownKey",
                {R"({"key": "a", "default": {"description": "", "permissions": []},
                    "permisions": []})"},
                {},
                "unknown key \"permisions\""},
        BadData{"NoDefaultSet", {R"({"key": "a", "permissions": []})"}, {}, "has no default set"},
        BadData{"GrantUnqualified", {ok_a}, {grant(R"(["allow-one"])")}, "must name its catalogue"},
        BadData{"GrantDangling",
                {ok_a},
                {grant(R"(["a:allow-two"])")},
                "grant main names \"a:allow-two\", which catalogue a does not define"},
        BadData{"GrantUnknownCatalogue", {ok_a}, {grant(R"(["x:default"])")}, "no catalogue \"x\""},
        BadData{"GrantDuplicateMember",
                {ok_a},
                {grant(R"(["a:default", "a:default"])")},
                "lists \"a:default\" twice"},
        BadData{"GrantDefinedTwice",
                {ok_a},
                {grant(R"(["a:default"])"), grant(R"(["a:default"])")},
                "grant \"main\" is defined twice"},
        BadData{"GrantBadPattern",
                {ok_a},
                {grant(R"(["a:default"])", R"(["main["])")},
                "label pattern \"main[\""},
        BadData{"GrantNoLabels", {ok_a}, {grant(R"(["a:default"])", "[]")}, "names no window"},
        BadData{"GrantRemote",
                {ok_a},
                {R"({"identifier": "main", "windows": ["main"], "permissions": [],
                    "remote": {"urls": ["https://example.org/*"]}})"},
                "remote URLs are not supported"}),
    [](const testing::TestParamInfo<BadData>& p) { return std::string(p.param.name); });

// The grant's core:default leads to x and y, and x leads to y again. The "core:" part is dropped
// from command identifiers, so core:x gives "plugin:x|one".
TEST(GeneratorResolves, NestedOverlappingSetsAndDenials) {
  const auto resolved =
      run({catalogue("core", R"(["core:x:default", "core:y:default"])", {}),
           catalogue("core:x", R"(["allow-one", "allow-two-words", "core:y:default"])",
                     {"one", "two_words"}),
           catalogue("core:y", R"(["core:x:allow-two-words", "core:x:deny-one"])", {"three"}),
           catalogue("p", R"(["allow-a", "allow-b"])", {"a", "b"})},
          {grant(R"(["core:default", "p:allow-b"])")});
  // The y set reaches "x|two_words" from another catalogue's permission, and twice over.
  std::vector<std::string> allowed;
  // Each value lists the indexes of the grants that allow the command. "plugin:x|two_words" is
  // reached by three routes, through x itself, through y from core and through y from x, yet grant
  // 0 must appear once.
  for (const auto& [id, grants] : resolved.allowed) {
    allowed.push_back(id);
    EXPECT_EQ(grants, std::vector<std::size_t>{0}) << id;
  }
  // An exact comparison also shows what must stay out: "three" is defined by y but is in no
  // granted set, and p's "a" is in p's default set, while the grant names only p:allow-b.
  EXPECT_EQ(allowed,
            (std::vector<std::string>{"plugin:p|b", "plugin:x|one", "plugin:x|two_words"}));
  // A denial does not remove the command from the allowed side: "plugin:x|one" is in both, and the
  // choice between them is left to the check at call time.
  ASSERT_EQ(resolved.denied.size(), 1u);
  EXPECT_EQ(resolved.denied.begin()->first, "plugin:x|one");
}

// The tool itself: bad data stops the build with the message on standard error.
TEST(GeneratorTool, FailsTheBuildOnACycle) {
  // The process id keeps test processes running at the same time out of each other's directory.
  const auto dir =
      std::filesystem::temp_directory_path() / ("aclgen_test_" + std::to_string(::getpid()));
  std::filesystem::create_directories(dir);
  const auto out = dir / "out.cpp";
  const std::string fixtures = ACL_FIXTURES;
  // popen captures only standard output, so 2>&1 is needed to bring the error message into the
  // pipe.
  const std::string command = std::string(ACLGEN_PATH) + " --out " + out.string() +
                              " --catalogue " + fixtures + "/cycle_a.json " + fixtures +
                              "/cycle_b.json --grant " + fixtures + "/grant.json 2>&1";
  FILE* pipe = ::popen(command.c_str(), "r");
  ASSERT_NE(pipe, nullptr);
  std::string output;
  char buffer[256];
  while (std::fgets(buffer, sizeof buffer, pipe) != nullptr) output += buffer;
  // pclose waits for the command to end and returns a wait status, not an exit code, hence the
  // macros below. Requiring exactly 1 also tells a refusal from a shell that could not find the
  // program, which exits with 127.
  const int status = ::pclose(pipe);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1) << status;
  EXPECT_NE(output.find("aclgen: error: sets form a cycle: a:default -> b:default -> a:default"),
            std::string::npos)
      << output;
  // Only the directory was created above, so a file here would mean the tool wrote output despite
  // the error.
  EXPECT_FALSE(std::filesystem::exists(out));
  std::filesystem::remove_all(dir);
}

}  // namespace
