/*
 * Checks the decision whether a page may call a command. fw::acl::check takes the tables, the
 * command, the calling window, webview and URL, and the application's own origin; it returns an
 * empty optional to let the call pass, or the refusal text. The first part runs against the tables
 * from build_tables(), so its rows pin down what the main window is granted and must change
 * together with that grant. The second part fills small tables by hand and checks how entries are
 * matched against the caller.
 */
#include <gtest/gtest.h>

#include <string>

#include "framework/acl.hpp"

namespace {

using fw::acl::AppOrigin;
using fw::acl::CallSite;

constexpr AppOrigin origin{"kelo", "localhost", ""};
constexpr const char* local_page = "kelo://localhost/index.html";
constexpr const char* remote_page = "http://127.0.0.1:8123/index.html";

// Built on the first call and then shared by the tests, which is sound because they only get a
// const reference.
const fw::acl::Tables& tables() {
  static const fw::acl::Tables built = fw::acl::build_tables();
  return built;
}

struct CheckCase {
  const char* command;
  const char* window;
  const char* url;
  bool passes;
};

// These cases have no name generator, so their tests are numbered by position and this text is
// what identifies a failing row. Adding a row in the middle renumbers those after it.
void PrintTo(const CheckCase& c, std::ostream* os) {
  *os << c.command << " from " << c.window << " at " << c.url;
}

class BuiltTablesCheck : public testing::TestWithParam<CheckCase> {};

TEST_P(BuiltTablesCheck, PassesOrRefusesWithTheIdentifierAsSent) {
  const CheckCase& c = GetParam();
  // The window label is passed for the webview as well, so these rows cannot tell which of the two
  // an entry matched; HandBuiltCheck varies them separately.
  const auto result =
      fw::acl::check(tables(), c.command, CallSite{c.window, c.window, c.url}, origin);
  if (c.passes) {
    // The streamed *result is evaluated only when the expectation fails, and then it holds a
    // value.
    EXPECT_FALSE(result.has_value()) << *result;
  } else {
    // ASSERT ends the test here if the call passed, because the next line would read an empty
    // optional.
    ASSERT_TRUE(result.has_value());
    EXPECT_EQ(*result, std::string("Command ") + c.command + " not allowed by ACL");
  }
}

// An identifier starting with "plugin:" needs a matching entry in the tables, so each refused
// neighbour of a granted command, such as toggle_maximize beside internal_toggle_maximize, guards
// against a grant that is too wide. A name without that prefix depends on the page alone, so
// "list_printers" passes from any window label on a local page and fails on a remote one.
INSTANTIATE_TEST_SUITE_P(
    Grant, BuiltTablesCheck,
    testing::Values(CheckCase{"plugin:process|restart", "main", local_page, true},
                    CheckCase{"plugin:process|exit", "main", local_page, false},
                    CheckCase{"plugin:app|exit", "main", local_page, false},
                    CheckCase{"plugin:app|version", "main", local_page, true},
                    CheckCase{"plugin:app|framework_version", "main", local_page, true},
                    CheckCase{"plugin:window|title", "main", local_page, true},
                    CheckCase{"plugin:window|set_title", "main", local_page, false},
                    CheckCase{"plugin:window|close", "main", local_page, false},
                    CheckCase{"plugin:window|minimize", "main", local_page, false},
                    CheckCase{"plugin:window|start_dragging", "main", local_page, false},
                    CheckCase{"plugin:window|internal_toggle_maximize", "main", local_page, true},
                    CheckCase{"plugin:window|toggle_maximize", "main", local_page, false},
                    CheckCase{"plugin:webview|internal_toggle_devtools", "main", local_page, true},
                    CheckCase{"plugin:webview|print", "main", local_page, false},
                    CheckCase{"plugin:updater|check", "main", local_page, true},
                    CheckCase{"plugin:updater|download_and_install", "main", local_page, true},
                    CheckCase{"plugin:event|emit_to", "main", local_page, true},
                    // Only the exact identifier: other case, anything appended, partial names.
                    CheckCase{"plugin:window|Title", "main", local_page, false},
                    // Without the exact "plugin:" prefix it is an application command for dispatch
                    // to refuse as not found.
                    CheckCase{"PLUGIN:window|title", "main", local_page, true},
                    CheckCase{"PLUGIN:window|title", "main", remote_page, false},
                    CheckCase{"plugin:window|title|x", "main", local_page, false},
                    CheckCase{"plugin:window|title ", "main", local_page, false},
                    CheckCase{"plugin:window|", "main", local_page, false},
                    CheckCase{"plugin:window", "main", local_page, false},
                    CheckCase{"plugin:core:window|title", "main", local_page, false},
                    // No module offers it: refused here, not "not found".
                    CheckCase{"plugin:nosuch|thing", "main", local_page, false},
                    CheckCase{"plugin:fs|read_file", "main", local_page, false},
                    // Application commands from a local page pass unlooked-up, whatever the name.
                    CheckCase{"list_printers", "main", local_page, true},
                    CheckCase{"print_raw", "main", local_page, true},
                    CheckCase{"read_scale", "main", local_page, true},
                    CheckCase{"no_such_command", "main", local_page, true},
                    CheckCase{"", "main", local_page, true},
                    CheckCase{"list_printers", "other", local_page, true},
                    // The internal channel fetch passes for our own pages only.
                    CheckCase{"plugin:__fw|fetch_channel_data", "main", local_page, true},
                    CheckCase{"plugin:__fw|fetch_channel_data", "main", remote_page, false},
                    // Another window label.
                    CheckCase{"plugin:window|title", "other", local_page, false},
                    CheckCase{"plugin:window|title", "Main", local_page, false},
                    CheckCase{"plugin:window|title", "main2", local_page, false},
                    CheckCase{"plugin:window|title", "", local_page, false},
                    CheckCase{"plugin:process|restart", "other", local_page, false},
                    // Any other page is refused everything.
                    CheckCase{"plugin:window|title", "main", remote_page, false},
                    CheckCase{"plugin:process|restart", "main", remote_page, false},
                    CheckCase{"plugin:app|version", "main", "kelo://localhost.example/", false},
                    CheckCase{"plugin:app|version", "main", "about:blank", false},
                    CheckCase{"list_printers", "main", remote_page, false},
                    CheckCase{"print_raw", "main", remote_page, false},
                    CheckCase{"read_scale", "main", remote_page, false},
                    CheckCase{"read_scale", "main", "file:///index.html", false},
                    CheckCase{"read_scale", "main", "data:text/html,x", false},
                    CheckCase{"no_such_command", "main", remote_page, false}));

// A plain test beside the parameterized ones, whose suite is registered under the separate name
// Grant/BuiltTablesCheck.
TEST(BuiltTablesCheck, RefusalCarriesArbitraryBytesVerbatim) {
  constexpr char raw[] = "plugin:window|ti\0tle\xFF";
  // The explicit length keeps the NUL and what follows it: 21 bytes, the array's 22 less its
  // terminator. Built from the pointer alone, the string would end after "ti".
  const std::string command(raw, sizeof raw - 1);
  const auto result =
      fw::acl::check(tables(), command, CallSite{"main", "main", local_page}, origin);
  ASSERT_TRUE(result.has_value());
  // std::string compares by length and bytes, so a message cut at the NUL or with the 0xFF byte
  // replaced would fail.
  EXPECT_EQ(*result, "Command " + command + " not allowed by ACL");
}

// Hand-built tables exercise the parts the main window's grant leaves unused.
fw::acl::Entry entry(std::vector<std::string> windows, std::vector<std::string> webviews,
                     const char* remote = nullptr) {
  // An entry left at its defaults serves local pages, so only the remote case needs to change it.
  // The label lists are taken by value so that their strings can be moved into the patterns.
  fw::acl::Entry e;
  for (auto& w : windows) e.windows.emplace_back(std::move(w));
  for (auto& w : webviews) e.webviews.emplace_back(std::move(w));
  if (remote != nullptr) {
    // Giving a URL pattern switches local pages off, so such an entry does not serve the
    // application's own pages even when the window label matches.
    e.local = false;
    e.remote_url.emplace(remote);
  }
  return e;
}

// Unlike CheckCase, this carries a separate webview label, which is needed to show that an entry
// can match on the webview alone.
struct SiteCase {
  const char* command;
  const char* window;
  const char* webview;
  const char* url;
  bool passes;
};

class HandBuiltCheck : public testing::TestWithParam<SiteCase> {};

TEST_P(HandBuiltCheck, FollowsTheTables) {
  // Fresh tables for each case, so no case depends on another. Every row sees all of these entries
  // and picks one by its command.
  fw::acl::Tables t;
  // The star stands for the rest of the label after "pane-", so "pane-1" matches and "pane",
  // without the hyphen, does not.
  t.allowed["plugin:m|wild"].push_back(entry({"pane-*"}, {}));
  // With no window patterns, the webview label decides by itself: window "any" passes with webview
  // "view" and fails with "other".
  t.allowed["plugin:m|by_webview"].push_back(entry({}, {"view"}));
  t.allowed["plugin:m|remote"].push_back(entry({"main"}, {}, "https://example.org/*"));
  // Two entries under one command are alternatives. Window "b" fails the first and passes by the
  // second, so the search must not stop at the first mismatch; "c" matches neither.
  t.allowed["plugin:m|second"].push_back(entry({"a"}, {}));
  t.allowed["plugin:m|second"].push_back(entry({"b"}, {}));
  t.allowed["plugin:m|denied"].push_back(entry({"*"}, {}));
  // The grant above covers every window and this denial only "main", so "main" is refused while
  // "other" still passes.
  t.denied["plugin:m|denied"].push_back(entry({"main"}, {}));
  t.allowed["app_cmd"].push_back(entry({"main"}, {}));
  // Off, this flag would let application commands from a local page pass without a lookup, and the
  // refusals expected for "app_cmd" from "other" and for the unlisted "list_printers" would not
  // happen.
  t.app_command_lookup = true;

  const SiteCase& c = GetParam();
  const auto result = fw::acl::check(t, c.command, CallSite{c.window, c.webview, c.url}, origin);
  // Only the outcome is compared here; the wording of a refusal is covered by the tests on the
  // built tables.
  EXPECT_EQ(!result.has_value(), c.passes)
      << c.command << " " << c.window << "/" << c.webview << " " << c.url;
}

// The command, window and webview are chosen so that one property decides each row, and most
// passing rows have a refused partner that differs in just that property. The two example.org and
// example.com rows, for instance, differ only in the host of the URL.
INSTANTIATE_TEST_SUITE_P(
    Cases, HandBuiltCheck,
    testing::Values(SiteCase{"plugin:m|wild", "pane-1", "x", local_page, true},
                    SiteCase{"plugin:m|wild", "pane", "x", local_page, false},
                    SiteCase{"plugin:m|by_webview", "any", "view", local_page, true},
                    SiteCase{"plugin:m|by_webview", "any", "other", local_page, false},
                    // A remote entry serves only remote pages its URL pattern matches.
                    SiteCase{"plugin:m|remote", "main", "main", "https://example.org/a", true},
                    SiteCase{"plugin:m|remote", "main", "main", "https://example.com/a", false},
                    SiteCase{"plugin:m|remote", "main", "main", local_page, false},
                    SiteCase{"plugin:m|second", "b", "x", local_page, true},
                    SiteCase{"plugin:m|second", "c", "x", local_page, false},
                    // A matching denial wins over a grant; a denial for another window does not.
                    SiteCase{"plugin:m|denied", "main", "x", local_page, false},
                    SiteCase{"plugin:m|denied", "other", "x", local_page, true},
                    // With the flag on, application commands are looked up too.
                    SiteCase{"app_cmd", "main", "x", local_page, true},
                    SiteCase{"app_cmd", "other", "x", local_page, false},
                    SiteCase{"list_printers", "main", "x", local_page, false}));

}  // namespace
