// The router: check first, then a module or the application's handler, with the texts of each
// way a call can fail.
#include <gtest/gtest.h>

#include "ipc/router.hpp"

namespace {

// Answers "<module>:<command>:<body>" for the commands it has.
class EchoModule : public fw::ipc::Module {
 public:
  EchoModule(std::string name, std::vector<std::string> commands)
      : name_(std::move(name)), commands_(std::move(commands)) {}
  std::string_view name() const override { return name_; }
  // Names must match exactly. Returning false without responding leaves the answer to the router,
  // which then reports the command as not found; responding here as well would give the caller two
  // answers.
  bool handle(fw::ipc::ModuleCall& call) override {
    for (const auto& c : commands_) {
      if (c != call.command) continue;
      // The quotes make the payload look like a JSON string, but nothing inside is escaped, so the
      // row texts must avoid quotes and backslashes.
      call.request.respond(
          fw::answer_ok("\"" + name_ + ":" + c + ":" + std::string(call.request.body) + "\""));
      return true;
    }
    return false;
  }

 private:
  std::string name_;
  std::vector<std::string> commands_;
};

// The app_called field separates rows whose answers read alike: plugin:menu|new and
// Plugin:app|name are both "not found", but only the second reaches the application's handler.
struct RouteCase {
  const char* name;
  std::string command;
  fw::InvokeAnswer answer;
  bool app_called;
};

void PrintTo(const RouteCase& c, std::ostream* os) {
  *os << c.name;
}

class Route : public ::testing::TestWithParam<RouteCase> {};

TEST_P(Route, Answers) {
  const auto& c = GetParam();
  bool app_called = false;
  // Refuses what starts with "deny"; the application knows "list_printers".
  fw::ipc::Router router(
      [](std::string_view command, const fw::acl::CallSite& site) -> std::optional<std::string> {
        EXPECT_EQ(site.window_label, "main");
        // Application commands carry the word at the start, as in deny_me, while module commands
        // carry it after the bar, as in plugin:app|deny, hence the two tests.
        if (command.substr(0, 4) == "deny" || command.find("|deny") != std::string_view::npos)
          return "Command " + std::string(command) + " not allowed by ACL";
        // No value lets the call through; a string refuses it and becomes the error payload.
        return std::nullopt;
      },
      [&](fw::InvokeRequest& req) {
        // Set before the name is looked at, so it records that the handler was reached even when
        // it does not know the command.
        app_called = true;
        if (req.command != "list_printers") return false;
        req.respond(fw::answer_ok("[]"));
        return true;
      });
  router.add(std::make_shared<EchoModule>("app", std::vector<std::string>{"name", "version"}));
  router.add(std::make_shared<EchoModule>("window", std::vector<std::string>{"title"}));

  // Counted rather than flagged, so a call answered twice fails as surely as one left unanswered.
  int answers = 0;
  fw::InvokeAnswer got;
  fw::InvokeRequest req;
  req.command = c.command;
  req.body = "{}";
  req.respond = [&](fw::InvokeAnswer a) {
    ++answers;
    got = std::move(a);
  };
  // The check above expects the window label given here, which shows that dispatch hands the site
  // on to it.
  const fw::acl::CallSite site{"main", "main", "kelo://localhost/"};
  // The answer is compared right after this returns, so dispatch and the handlers have to respond
  // before they return.
  router.dispatch(req, site);
  EXPECT_EQ(answers, 1);
  EXPECT_EQ(got.ok, c.answer.ok);
  EXPECT_EQ(got.payload, c.answer.payload);
  EXPECT_EQ(app_called, c.app_called);
}

// The texts repeat the command as it came, so "list_printers " and the empty command both leave
// two blanks before "not found". In plugin:app|name|x the extra part is not cut off, otherwise the
// row would be answered as name.
INSTANTIATE_TEST_SUITE_P(
    Router, Route,
    ::testing::Values(
        RouteCase{"module", "plugin:app|name", fw::answer_ok("\"app:name:{}\""), false},
        RouteCase{"other_module", "plugin:window|title", fw::answer_ok("\"window:title:{}\""),
                  false},
        RouteCase{"app_command", "list_printers", fw::answer_ok("[]"), true},
        RouteCase{"refused_module", "plugin:app|deny",
                  fw::answer_error("Command plugin:app|deny not allowed by ACL"), false},
        RouteCase{"refused_app", "deny_me", fw::answer_error("Command deny_me not allowed by ACL"),
                  false},
        RouteCase{"unknown_command", "plugin:app|exit",
                  fw::answer_error("Command plugin:app|exit not found"), false},
        RouteCase{"unknown_module", "plugin:menu|new",
                  fw::answer_error("Command plugin:menu|new not found"), false},
        RouteCase{"no_bar", "plugin:app", fw::answer_error("Command plugin:app not found"), false},
        RouteCase{"empty_module", "plugin:|name",
                  fw::answer_error("Command plugin:|name not found"), false},
        RouteCase{"appended_part", "plugin:app|name|x",
                  fw::answer_error("Command plugin:app|name|x not found"), false},
        // Not a module call: the application's handler gets it, and does not know it.
        RouteCase{"case_of_prefix", "Plugin:app|name",
                  fw::answer_error("Command Plugin:app|name not found"), true},
        RouteCase{"trailing_blank", "list_printers ",
                  fw::answer_error("Command list_printers  not found"), true},
        RouteCase{"empty", "", fw::answer_error("Command  not found"), true}),
    [](const auto& p) { return std::string(p.param.name); });

TEST(Router, WithoutACheckRefusesEverything) {
  bool app_called = false;
  // The empty braces give the router no check function. The handler's assignment also yields true,
  // so it would claim the command if it were ever called, and the test would see that.
  fw::ipc::Router router({}, [&](fw::InvokeRequest&) { return app_called = true; });
  fw::InvokeAnswer got;
  fw::InvokeRequest req;
  req.command = "list_printers";
  req.respond = [&](fw::InvokeAnswer a) { got = std::move(a); };
  router.dispatch(req, fw::acl::CallSite{"main", "main", "kelo://localhost/"});
  EXPECT_FALSE(got.ok);
  EXPECT_EQ(got.payload, "Command list_printers not allowed by ACL");
  EXPECT_FALSE(app_called);
}

}  // namespace
