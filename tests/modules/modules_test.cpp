// The built-in modules against a fake host: one table of calls and answers, then what they make
// the host do.
#include <gtest/gtest.h>

#include <memory>

#include "fake_host.hpp"
#include "modules/builtin.hpp"
#include "modules/event.hpp"

namespace {

using fw::BodyKind;
using fw::modules::BuiltinModules;

// The count is 1 for a proper answer, 0 when the module took the command but did not respond, and
// -1 when handle returned false. The answer has meaning only when the count is above 0.
struct Outcome {
  int answers = 0;
  fw::InvokeAnswer answer;
};

// Runs one command on a module directly, without the router or its check. The calling window is
// always "main", and only the webview can be chosen, so a listener made from webview "second"
// still belongs to window "main".
Outcome call(fw::ipc::Module& m, std::string_view command, std::string_view body,
             BodyKind kind = BodyKind::json, std::string_view webview = "main") {
  Outcome out;
  fw::InvokeRequest req;
  // The request carries the full name and the ModuleCall just the part after the bar: for the
  // window module, title goes in as plugin:window|title and as title.
  const std::string full = "plugin:" + std::string(m.name()) + "|" + std::string(command);
  req.command = full;
  req.kind = kind;
  req.body = body;
  // Holds a reference to the local result, so a module has to respond while handle is still
  // running.
  req.respond = [&](fw::InvokeAnswer a) {
    ++out.answers;
    out.answer = std::move(a);
  };
  const fw::acl::CallSite site{"main", webview, "kelo://localhost/"};
  fw::ipc::ModuleCall mc{command, req, site};
  if (!m.handle(mc)) out.answers = -1;  // not the module's command
  return out;
}

// Inner and outer values differ on purpose of comparison: the y positions are 40 and 20 and the
// heights 800 and 820, so a command that reads the wrong field gives a visibly wrong answer.
testing_host::FakeHost make_host() {
  testing_host::FakeHost h;
  fw::modules::WindowFacts w;
  w.title = "کلو آژانس و تاکسی\u200cتلفنی";
  w.inner_position = {10, 40};
  w.outer_position = {10, 20};
  w.inner_size = {1366, 800};
  w.outer_size = {1366, 820};
  w.scale_factor = 2;
  w.maximized = true;
  w.focused = true;
  w.theme = "dark";
  h.windows["main"] = w;
  // A copy of "main" that differs only in not being resizable, for the rows where a module must
  // look at the named window or must not maximise it.
  fw::modules::WindowFacts fixed = w;
  fixed.resizable = false;
  h.windows["fixed"] = fixed;
  // Two monitors side by side, meeting at x = 1920. The first has a work area 40 lower in height
  // than its size, and the second has no name, which must come out as null.
  h.monitor_list = {{"Left", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1040}, 1.0},
                    {std::nullopt, {1920, 0}, {2560, 1440}, {1920, 0}, {2560, 1440}, 2.0}};
  h.webview_list = {{"main", "main", {0, 0}, {1366, 800}}};
  // There is no entry for video, so asking for that directory gives the "not known on this system"
  // error, unlike a misspelt name, which is an argument error.
  h.dirs = {{"home", "/home/u"},
            {"data", "/home/u/.local/share"},
            {"cache", "/home/u/.cache"},
            {"config", "/home/u/.config"}};
  return h;
}

// The modules act on the host long after they were built, so they refer to the member here. It is
// declared before mods so that it is built first and destroyed last, and a Fixture must not be
// copied or moved, or the modules would still refer to the old host.
struct Fixture {
  testing_host::FakeHost host = make_host();
  BuiltinModules mods;
  // By default both optional plugins are registered and the updater has an empty endpoint list,
  // which is what the "no endpoint configured" row relies on.
  Fixture(std::vector<std::string> plugins = {"process", "updater"},
          nlohmann::json settings = {{"updater", {{"endpoints", nlohmann::json::array()}}}}) {
    mods = fw::modules::builtin_modules(host, {"KeloVivid", "1.0.0", "ir.kelo.vivid", "1.0.0", {}},
                                        plugins, settings);
  }
  // Gives null for a module that was not registered, which the registration test uses as its
  // result. The pointer is owned by mods and is valid only as long as the fixture.
  fw::ipc::Module* module(std::string_view name) {
    for (auto& m : mods.modules)
      if (m->name() == name) return m.get();
    return nullptr;
  }
};

// Payloads are compared as text, so spacing, key order and number format all count. The kind comes
// last with a default, so only the row with a bytes body has to name it.
struct CallCase {
  const char* module;
  const char* command;
  std::string body;
  bool ok;
  std::string payload;
  BodyKind kind = BodyKind::json;
};

void PrintTo(const CallCase& c, std::ostream* os) {
  *os << c.module << "|" << c.command;
}

class ModuleCallTest : public ::testing::TestWithParam<CallCase> {};

TEST_P(ModuleCallTest, Answers) {
  const auto& c = GetParam();
  Fixture f;
  auto* m = f.module(c.module);
  // Stops the test here, since the next line would dereference a null pointer.
  ASSERT_NE(m, nullptr);
  const Outcome o = call(*m, c.command, c.body, c.kind);
  // Without exactly one answer the fields below would be compared against an empty default, so the
  // test ends first.
  ASSERT_EQ(o.answers, 1);
  EXPECT_EQ(o.answer.ok, c.ok);
  EXPECT_EQ(o.answer.payload, c.payload);
}

// An emit whose body holds `containers` arrays and objects, the body's own object included.
std::string nested_payload(std::size_t containers) {
  // The body's own object takes one level, so 128 containers means 127 opening and 127 closing
  // brackets. The argument must be at least 2: with 1 the payload would have no value and the JSON
  // would be invalid, and with 0 the unsigned subtraction would wrap round.
  return R"({"event":"e","payload":)" + std::string(containers - 1, '[') +
         std::string(containers - 1, ']') + "}";
}

const std::string title_json = "\"کلو آژانس و تاکسی\u200cتلفنی\"";
// Keys stand in alphabetical order at each level, as nlohmann::json writes its default objects,
// and the scale factor is a floating-point value, so it reads 1.0 and not 1.
const std::string left_monitor =
    R"({"name":"Left","position":{"x":0,"y":0},"scaleFactor":1.0,"size":{"height":1080,"width":1920},"workArea":{"position":{"x":0,"y":0},"size":{"height":1040,"width":1920}}})";
const std::string right_monitor =
    R"({"name":null,"position":{"x":1920,"y":0},"scaleFactor":2.0,"size":{"height":1440,"width":2560},"workArea":{"position":{"x":1920,"y":0},"size":{"height":1440,"width":2560}}})";

// Each row gets a fresh Fixture, so a listener registered in one row is gone in the next. Some
// results follow from the host's numbers. The point (1920, 10) lies just past the left monitor,
// which covers x from 0 to 1919, so the right one answers. Resolving "x" and "../y" goes from
// /work/cwd to /work/cwd/x, back up and on to /work/cwd/y. The exit code 4294967295 is beyond the
// i32 maximum of 2147483647 and must be refused, not wrapped to -1.
INSTANTIATE_TEST_SUITE_P(
    Modules, ModuleCallTest,
    ::testing::Values(
        CallCase{"app", "version", "{}", true, "\"1.0.0\""},
        CallCase{"app", "name", "{}", true, "\"KeloVivid\""},
        CallCase{"app", "framework_version", "{}", true, "\"1.0.0\""},
        CallCase{"app", "identifier", "{}", true, "\"ir.kelo.vivid\""},
        CallCase{"app", "bundle_type", "{}", true, "null"},
        CallCase{"app", "supports_multiple_windows", "{}", true, "true"},
        CallCase{"app", "register_listener", R"({"event":"back","handler":3})", true, "null"},
        CallCase{"app", "remove_listener", R"({"event":"back","id":3})", false,
                 "no listener 3 is registered for the event back"},
        CallCase{"app", "register_listener", R"({"event":"back","handler":-1})", false,
                 "invalid args `handler` for command `register_listener`: invalid value: integer "
                 "`-1`, expected u64"},
        // The calling window is the default; another label is looked up.
        CallCase{"window", "title", "{}", true, title_json},
        CallCase{"window", "title", R"({"label":"nope"})", false, "window not found: nope"},
        CallCase{"window", "title", R"({"label":7})", false,
                 "invalid args `label` for command `title`: invalid type: integer `7`, expected a "
                 "string"},
        CallCase{"window", "inner_size", "{}", true, R"({"height":800,"width":1366})"},
        CallCase{"window", "outer_size", "null", true, R"({"height":820,"width":1366})"},
        CallCase{"window", "inner_position", "{}", true, R"({"x":10,"y":40})"},
        CallCase{"window", "outer_position", "{}", true, R"({"x":10,"y":20})"},
        CallCase{"window", "scale_factor", "{}", true, "2.0"},
        CallCase{"window", "is_maximized", "{}", true, "true"},
        CallCase{"window", "is_minimized", "{}", true, "false"},
        CallCase{"window", "is_resizable", R"({"label":"fixed"})", true, "false"},
        CallCase{"window", "is_closable", "{}", true, "true"},
        CallCase{"window", "is_always_on_top", "{}", true, "false"},
        CallCase{"window", "theme", "{}", true, "\"dark\""},
        CallCase{"window", "get_all_windows", "{}", true, R"(["fixed","main"])"},
        CallCase{"window", "cursor_position", "{}", true, R"({"x":5,"y":6})"},
        CallCase{"window", "primary_monitor", "{}", true, left_monitor},
        CallCase{"window", "current_monitor", "{}", true, left_monitor},
        CallCase{"window", "available_monitors", "{}", true,
                 "[" + left_monitor + "," + right_monitor + "]"},
        CallCase{"window", "monitor_from_point", R"({"x":1920,"y":10})", true, right_monitor},
        CallCase{"window", "monitor_from_point", R"({"x":-1,"y":10})", true, "null"},
        CallCase{"window", "monitor_from_point", R"({"x":1.5,"y":10})", false,
                 "invalid args `x` for command `monitor_from_point`: invalid type: floating point "
                 "`1.5`, expected i64"},
        CallCase{"window", "monitor_from_point", R"({"x":1})", false,
                 "invalid args `y` for command `monitor_from_point`: command monitor_from_point "
                 "missing required key y"},
        CallCase{"window", "activity_name", "{}", false,
                 "activity_name is not supported on this platform"},
        CallCase{"window", "scene_identifier", "{}", false,
                 "scene_identifier is not supported on this platform"},
        CallCase{"window", "internal_toggle_maximize", "{}", true, "null"},
        CallCase{"webview", "get_all_webviews", "{}", true,
                 R"([{"label":"main","windowLabel":"main"}])"},
        CallCase{"webview", "webview_size", "{}", true, R"({"height":800,"width":1366})"},
        CallCase{"webview", "webview_position", R"({"label":"main"})", true, R"({"x":0,"y":0})"},
        CallCase{"webview", "webview_size", R"({"label":"x"})", false, "webview not found: x"},
        CallCase{"webview", "internal_toggle_devtools", "{}", true, "null"},
        CallCase{"path", "join", R"({"paths":["a","b/../c"]})", true, "\"a/c\""},
        CallCase{"path", "resolve", R"({"paths":["x","../y"]})", true, "\"/work/cwd/y\""},
        CallCase{"path", "normalize", R"({"path":"/a//b/.."})", true, "\"/a\""},
        CallCase{"path", "basename", R"({"path":"/a/b.txt","ext":".txt"})", true, "\"b\""},
        CallCase{"path", "basename", R"({"path":"/a/b.txt","ext":null})", true, "\"b.txt\""},
        CallCase{"path", "is_absolute", R"({"path":"a"})", true, "false"},
        CallCase{"path", "resolve_directory", R"({"directory":"appData"})", true,
                 "\"/home/u/.local/share/ir.kelo.vivid\""},
        CallCase{"path", "resolve_directory", R"({"directory":"appLog","path":"a.log"})", true,
                 "\"/home/u/.local/share/ir.kelo.vivid/logs/a.log\""},
        CallCase{"path", "resolve_directory", R"({"directory":"home","path":"/etc"})", true,
                 "\"/etc\""},
        CallCase{"path", "resolve_directory", R"({"directory":"video"})", false,
                 "the video directory is not known on this system"},
        CallCase{"path", "resolve_directory", R"({"directory":"Home"})", false,
                 "invalid args `directory` for command `resolve_directory`: unknown base directory "
                 "Home"},
        // How argument faults read, whatever the command.
        CallCase{"path", "normalize", "{}", false,
                 "invalid args `path` for command `normalize`: command normalize missing required "
                 "key path"},
        CallCase{"path", "normalize", R"({"path":null})", false,
                 "invalid args `path` for command `normalize`: invalid type: null, expected a "
                 "string"},
        CallCase{"path", "normalize", "[1]", false,
                 "invalid args `path` for command `normalize`: invalid type: sequence, expected a "
                 "map"},
        CallCase{"path", "normalize", "{\"path\":", false,
                 "invalid args `path` for command `normalize`: the arguments are not valid JSON"},
        // Deep nesting is refused before any value is copied or written out, which would
        // recurse once per level: 128 arrays and objects in all pass, one more does not.
        CallCase{"event", "emit", nested_payload(128), true, "null"},
        CallCase{"event", "emit", nested_payload(129), false,
                 "invalid args `event` for command `emit`: recursion limit exceeded"},
        CallCase{"event", "emit", nested_payload(100000), false,
                 "invalid args `event` for command `emit`: recursion limit exceeded"},
        CallCase{
            "window", "title",
            R"({"label":"main","x":)" + std::string(100000, '[') + std::string(100000, ']') + "}",
            false, "invalid args `label` for command `title`: recursion limit exceeded"},
        CallCase{"path", "join", R"({"paths":["a",true]})", false,
                 "invalid args `paths` for command `join`: invalid type: boolean `true`, expected "
                 "a string"},
        CallCase{"path", "normalize", "abc", false,
                 "invalid args `path` for command `normalize`: command normalize expected a value "
                 "for key path but the IPC call used a bytes payload",
                 BodyKind::bytes},
        CallCase{"resources", "close", R"({"rid":4})", false, "resource 4 is not open"},
        CallCase{"updater", "check", "{}", false, "the updater has no endpoint configured"},
        CallCase{"updater", "download", "{}", false,
                 "no update is available: no check has found one"},
        CallCase{"updater", "install", "{}", false,
                 "no update is available: no check has found one"},
        CallCase{"updater", "download_and_install", "{}", false,
                 "no update is available: no check has found one"},
        CallCase{"process", "restart", "{}", true, "null"},
        CallCase{"process", "exit", R"({"code":"1"})", false,
                 "invalid args `code` for command `exit`: invalid type: string \"1\", expected "
                 "i32"},
        CallCase{"process", "exit", R"({"code":4294967295})", false,
                 "invalid args `code` for command `exit`: invalid value: integer `4294967295`, "
                 "expected i32"}),
    [](const auto& p) {
      // Many rows share a module and command, and GoogleTest needs unique names, so the row's
      // index is added. Only letters, digits and underscores may appear, which is why the bar of
      // the real command name is replaced.
      std::string n =
          std::string(p.param.module) + "_" + p.param.command + "_" + std::to_string(p.index);
      return n;
    });

// A command a module does not have is left to the router, unanswered.
TEST(Modules, UnknownCommandsAreNotAnswered) {
  Fixture f;
  // Several are near misses: "Version" differs from a known command only in case, and "resolve "
  // only by its trailing blank, so names have to match exactly.
  const std::pair<const char*, const char*> cases[] = {
      {"app", "exit"},      {"app", "Version"},   {"window", "set_title"}, {"window", "close"},
      {"webview", "print"}, {"path", "resolve "}, {"event", "listen_all"}, {"resources", "open"},
      {"updater", "apply"}, {"process", "kill"}};
  for (const auto& [module, command] : cases) {
    auto* m = f.module(module);
    ASSERT_NE(m, nullptr) << module;
    // Here -1 is the wanted result: handle returned false, which in the real path lets the router
    // send the "not found" answer.
    EXPECT_EQ(call(*m, command, "{}").answers, -1) << module << "|" << command;
  }
}

TEST(Modules, PluginModulesOnlyWhenTheirPluginIsRegistered) {
  // No plugins and null settings, which the set-up has to accept without failing.
  Fixture without({}, nullptr);
  EXPECT_EQ(without.module("process"), nullptr);
  EXPECT_EQ(without.module("updater"), nullptr);
  // The defaults register process and updater, so these two now appear beside the modules that
  // need no plugin.
  Fixture with;
  for (const char* name :
       {"app", "event", "path", "resources", "webview", "window", "process", "updater"})
    EXPECT_NE(with.module(name), nullptr) << name;
  // These names have no module even with the plugins on, so calls to them end as "not found" in
  // the router.
  for (const char* name : {"image", "menu", "tray"}) EXPECT_EQ(with.module(name), nullptr) << name;
}

TEST(Modules, UpdaterWithEndpointsStillFetchesNothing) {
  // With an endpoint present the check gets past the "no endpoint configured" error of the table
  // above and ends in a different one.
  Fixture f({"updater"}, {{"updater", {{"endpoints", {"https://example.invalid/u"}}}}});
  const Outcome o = call(*f.module("updater"), "check", "{}");
  EXPECT_FALSE(o.answer.ok);
  EXPECT_EQ(o.answer.payload, "the updater of this build does not fetch updates");
}

// Restart and exit act only after the answer is given; maximise only where the window allows it.
TEST(Modules, HostActionsFollowTheAnswer) {
  struct Case {
    const char* module;
    const char* command;
    const char* body;
    std::vector<std::string> log;
  };
  // A restart or exit would end the process before the answer got out, so "answered" has to come
  // first there, while the toggles run before their answer. A missing code means 0, and a code of
  // the wrong type is answered with an error and no exit. For "fixed", which is not resizable, the
  // call is answered but nothing is toggled.
  const Case cases[] = {
      {"process", "restart", "{}", {"answered", "restart"}},
      {"process", "exit", "{}", {"answered", "exit 0"}},
      {"process", "exit", R"({"code":3})", {"answered", "exit 3"}},
      {"process", "exit", R"({"code":"x"})", {"answered"}},
      {"window", "internal_toggle_maximize", "{}", {"toggle_maximize main", "answered"}},
      {"window", "internal_toggle_maximize", R"({"label":"fixed"})", {"answered"}},
      {"webview", "internal_toggle_devtools", "{}", {"toggle_devtools main", "answered"}},
  };
  for (const auto& c : cases) {
    // A new fixture for each row, so the log starts empty and can be compared whole.
    Fixture f;
    fw::InvokeRequest req;
    req.command = c.command;
    req.body = c.body;
    // Writes into the host's own log, which puts the answer and the host's actions in one
    // sequence. Two separate records could not show which came first.
    req.respond = [&](fw::InvokeAnswer) { f.host.log.push_back("answered"); };
    const fw::acl::CallSite site{"main", "main", "kelo://localhost/"};
    fw::ipc::ModuleCall mc{c.command, req, site};
    ASSERT_TRUE(f.module(c.module)->handle(mc));
    EXPECT_EQ(f.host.log, c.log) << c.command << " " << c.body;
  }
}

// GoogleTest builds a new object for each test, so every test starts without listeners and the
// listener ids count from 1 again.
class Events : public ::testing::Test {
 protected:
  Fixture f;
  // Dereferenced without a check, which relies on the event module being present in the default
  // fixture.
  fw::ipc::Module& events() { return *f.module("event"); }
  // Registers a listener as if the call came from the given webview and returns the new id as JSON
  // text, such as "1". The event name goes into the body unescaped, so it must not hold quotes or
  // backslashes.
  std::string listen(const std::string& event, int handler, const char* webview) {
    const std::string body =
        R"({"event":")" + event + R"(","handler":)" + std::to_string(handler) + "}";
    return call(events(), "listen", body, BodyKind::json, webview).answer.payload;
  }
};

TEST_F(Events, EmitReachesEveryListenerOfTheEvent) {
  f.host.webview_list.push_back({"second", "other", {}, {}});
  EXPECT_EQ(listen("ping", 7, "main"), "1");
  EXPECT_EQ(listen("ping", 8, "second"), "2");
  // Ids run across all events: this is the first listener of pong, yet it gets 3.
  EXPECT_EQ(listen("pong", 9, "main"), "3");
  const Outcome o = call(events(), "emit", R"({"event":"ping","payload":{"n":1}})");
  EXPECT_TRUE(o.answer.ok);
  // The number after the webview is the handler the page passed in, while "id" is the one listen
  // returned, so handler 8 goes with id 2. The call comes from "main" but reaches "second" too,
  // and handler 9 gets nothing because it listens to pong.
  EXPECT_EQ(f.host.log, (std::vector<std::string>{
                            R"(deliver main 7 {"event":"ping","id":1,"payload":{"n":1}})",
                            R"(deliver second 8 {"event":"ping","id":2,"payload":{"n":1}})"}));
}

TEST_F(Events, EmitToPicksTheTarget) {
  listen("e", 1, "main");    // in window "main"
  listen("e", 2, "second");  // in window "main" too (the call site's window)
  struct Case {
    const char* target;
    std::vector<int> handlers;
  };
  // A plain string matches a window or a webview label. For "main", listener 1 fits both ways and
  // must still be reached only once, and listener 2 fits through its window. With an explicit kind
  // only that sort of label counts, so the window "second" finds nobody. No match is still a
  // successful call.
  const Case cases[] = {
      {R"("main")", {1, 2}},  // a window label and a webview label at once
      {R"("second")", {2}},
      {R"("nobody")", {}},
      {R"({"kind":"Any"})", {1, 2}},
      {R"({"kind":"Webview","label":"second"})", {2}},
      {R"({"kind":"Window","label":"main"})", {1, 2}},
      {R"({"kind":"Window","label":"second"})", {}},
  };
  for (const auto& c : cases) {
    // The listeners stay in place across rows, so only the log of the previous row has to go.
    f.host.log.clear();
    const Outcome o =
        call(events(), "emit_to", std::string(R"({"event":"e","target":)") + c.target + "}");
    EXPECT_TRUE(o.answer.ok) << c.target << o.answer.payload;
    std::vector<int> got;
    // Reads the handler from a log line. "deliver " takes 8 characters, so the search starts at
    // the webview name; in "deliver main 1 {...}" it finds the blank at 12 and takes the digit at
    // 13. This works only for handlers of one digit and webview names without blanks.
    for (const auto& line : f.host.log) got.push_back(line[line.find(' ', 8) + 1] - '0');
    EXPECT_EQ(got, c.handlers) << c.target;
  }
  // A window target without a label must be refused as an argument error, not taken to mean every
  // window.
  const Outcome bad = call(events(), "emit_to", R"({"event":"e","target":{"kind":"Window"}})");
  EXPECT_EQ(bad.answer.payload,
            "invalid args `target` for command `emit_to`: a target of kind Window needs a label");
}

TEST_F(Events, UnlistenAndANewPageStopDeliveries) {
  // The id comes back as JSON text, so it can be joined into the unlisten body below as a number
  // without conversion.
  const std::string id = listen("e", 1, "main");
  listen("e", 2, "main");
  listen("e", 3, "second");
  call(events(), "unlisten", R"({"event":"e","eventId":)" + id + "}");
  // Drops what the webview registered, as is needed when its page is replaced: the handler numbers
  // belong to the old page's script and mean nothing to the new one.
  f.mods.events->forget_webview("second");
  call(events(), "emit", R"({"event":"e"})");
  // Of the three listeners only the second is left, and it keeps its id 2 after the first is
  // removed. An emit without a payload delivers null.
  EXPECT_EQ(f.host.log,
            (std::vector<std::string>{R"(deliver main 2 {"event":"e","id":2,"payload":null})"}));
}

TEST_F(Events, EventNamesAreChecked) {
  // Refused are the empty name, a blank, a dot, a letter outside ASCII and a semicolon.
  for (const char* name : {"", "a b", "a.b", "ä", "x;y"})
    EXPECT_FALSE(fw::modules::valid_event_name(name)) << name;
  // Together these show that letters of both cases, digits and the signs - / : _ are accepted.
  for (const char* name : {"a", "kelo://x/y", "A-b_c:1/2"})
    EXPECT_TRUE(fw::modules::valid_event_name(name)) << name;
  EXPECT_FALSE(call(events(), "listen", R"({"event":"a b","handler":1})").answer.ok);
  // A refused listen must leave nothing behind, so the check has to come before the listener is
  // stored.
  EXPECT_EQ(f.mods.events->listener_count(), 0u);
}

}  // namespace
