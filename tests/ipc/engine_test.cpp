// The invoke channel in the real engine: the harness under a private Xvfb, one run per page.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <string>
#include <vector>

namespace {

pid_t xvfb_pid = -1;
std::string display;

class XvfbEnvironment : public ::testing::Environment {
 public:
  void SetUp() override {
    int fds[2];
    ASSERT_EQ(pipe(fds), 0);
    xvfb_pid = fork();
    if (xvfb_pid == 0) {
      close(fds[0]);
      const std::string fd = std::to_string(fds[1]);
      execlp("Xvfb", "Xvfb", "-displayfd", fd.c_str(), "-nolisten", "tcp", "-screen", "0",
             "1280x1024x24", static_cast<char*>(nullptr));
      _exit(127);
    }
    close(fds[1]);
    std::string number;
    char c;
    while (read(fds[0], &c, 1) == 1 && c != '\n') number.push_back(c);
    close(fds[0]);
    ASSERT_FALSE(number.empty()) << "Xvfb did not start";
    display = ":" + number;
  }
  void TearDown() override {
    if (xvfb_pid > 0) {
      kill(xvfb_pid, SIGTERM);
      waitpid(xvfb_pid, nullptr, 0);
    }
  }
};

const auto* const env = ::testing::AddGlobalTestEnvironment(new XvfbEnvironment);

using Reports = std::multimap<std::string, std::string>;

// Runs the harness on `page` and collects its "R key=value" lines.
Reports run_page(const std::string& page, int* exit_code) {
  char dir_template[] = "/tmp/kelo-ipc-XXXXXX";
  const char* dir = mkdtemp(dir_template);
  const std::string home = dir ? dir : "/tmp";
  const std::string cmd =
      "env DISPLAY=" + display +
      " DBUS_SESSION_BUS_ADDRESS=disabled: NO_AT_BRIDGE=1 XDG_DATA_HOME=" + home +
      " XDG_CACHE_HOME=" + home + " XDG_CONFIG_HOME=" + home +
      " LSAN_OPTIONS=suppressions=" + LSAN_SUPPRESSIONS + " " + IPC_HARNESS + " " + page +
      " 2>/dev/null";
  Reports out;
  FILE* p = popen(cmd.c_str(), "r");
  if (!p) return out;
  char line[70000];
  while (std::fgets(line, sizeof line, p)) {
    std::string s(line);
    if (!s.empty() && s.back() == '\n') s.pop_back();
    if (s.rfind("R ", 0) != 0) continue;
    const auto eq = s.find('=');
    if (eq == std::string::npos) continue;
    out.emplace(s.substr(2, eq - 2), s.substr(eq + 1));
  }
  const int status = pclose(p);
  *exit_code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  std::filesystem::remove_all(home);
  return out;
}

std::vector<std::string> all(const Reports& r, const std::string& key) {
  std::vector<std::string> v;
  auto [a, b] = r.equal_range(key);
  for (auto it = a; it != b; ++it) v.push_back(it->second);
  return v;
}

struct PageCase {
  std::string page;
  std::vector<std::pair<std::string, std::string>> expect;  // key, value
  std::vector<std::string> calls;  // application commands the harness saw, in order
};

void PrintTo(const PageCase& c, std::ostream* os) {
  *os << c.page;
}

class EnginePage : public ::testing::TestWithParam<PageCase> {};

TEST_P(EnginePage, AnswersAsExpected) {
  const PageCase& c = GetParam();
  int code = -1;
  const Reports r = run_page(c.page, &code);
  ASSERT_EQ(code, 0) << "the page did not finish";
  for (const auto& [key, value] : c.expect) {
    auto v = all(r, key);
    ASSERT_EQ(v.size(), 1u) << key;
    EXPECT_EQ(v[0], value) << key;
  }
  EXPECT_EQ(all(r, "call"), c.calls);
}

const char* const acl = "err:Command {} not allowed by ACL";
std::string refused(const std::string& command) {
  std::string t = acl;
  t.replace(t.find("{}"), 2, command);
  return t;
}

INSTANTIATE_TEST_SUITE_P(
    Channel, EnginePage,
    ::testing::Values(
        // The shell's own page: module queries answer, refusals and unknown names give the texts.
        PageCase{
            "local",
            {{"global", "object,true"},
             {"plugin:app|version", "ok:\"1.0.0\""},
             {"plugin:app|name", "ok:\"KeloVivid\""},
             {"plugin:app|framework_version", "ok:\"1.0.0\""},
             {"plugin:window|title", "ok:\"کلو آژانس و تاکسی\u200cتلفنی\""},
             {"plugin:window|is_visible", "ok:true"},
             {"plugin:process|exit", refused("plugin:process|exit")},
             {"plugin:window|set_title", refused("plugin:window|set_title")},
             {"plugin:image|new", "err:Command plugin:image|new not found"},
             {"plugin:window|activity_name", "err:activity_name is not supported on this platform"},
             {"plugin:updater|check", "err:the updater has no endpoint configured"},
             {"nope", "err:Command nope not found"},
             {"inner_size", "number,number"},
             {"echo", "ok:{\"a\":\"کلو\",\"b\":[1,2]}"},
             {"path", "ok:\"b/c.txt\""},
             // A handler that takes a call and never answers still ends the page's wait.
             {"forget", "err:Command forget gave no answer"}},
            {"nope", "echo", "forget"}},
        // A page of another origin in the same view has the bridge but every call is refused.
        PageCase{"remote",
                 {{"global", "object"},
                  {"plugin:app|version", refused("plugin:app|version")},
                  {"plugin:window|title", refused("plugin:window|title")},
                  {"list_printers", refused("list_printers")},
                  {"echo", refused("echo")}},
                 {}},
        // A page that is leaving, or that the host is replacing with the shell's own page, stays
        // remote until the new page is the one showing.
        PageCase{"leave",
                 {{"global", "object"},
                  {"first", refused("echo")},
                  {"arrived", "ok:{\"from\":\"slow\"}"}},
                 {"echo"}},
        PageCase{"taken",
                 {{"global", "object"},
                  {"first", refused("echo")},
                  {"arrived", "ok:{\"from\":\"slow\"}"}},
                 {"echo"}},
        // Restart starts the program anew with the same arguments and ends this process.
        PageCase{"restart",
                 {{"first", "kelo://localhost/restart.html"},
                  {"again", "1 kelo://localhost/restart.html"}},
                 {}},
        // A cross-origin frame reaches neither the bridge nor the top document.
        PageCase{"iframe",
                 {{"frame",
                   "kelo:undefined parent:blocked handler:undefined dom:blocked "
                   "invoke:blocked"},
                  {"after", "ok:{\"from\":\"top\"}"},
                  {"delivered", "1"}},
                 {"echo", "echo"}},
        // Calls without the right key get WebKit's empty automatic reply and reach nothing.
        PageCase{"forged",
                 {{"forged",
                   "resolved:undefined,resolved:undefined,resolved:undefined,"
                   "resolved:undefined,resolved:undefined"},
                  {"after", "ok:{\"from\":\"genuine\"}"}},
                 {"echo"}},
        // Calls issued together are handled and answered in the order they were made.
        PageCase{"order", {{"order", "11,22,33,44,name"}}, {"order", "order", "order", "order"}},
        PageCase{"big", {{"big", "ok:{\"count\":65536,\"sum\":8355840}"}}, {"sum"}},
        // Typed arrays and buffers arrive as bytes, exactly the viewed range.
        PageCase{"bytes",
                 {{"typed", "ok:{\"first\":0,\"kind\":\"bytes\",\"length\":1024,\"sum\":130560}"},
                  {"buffer", "ok:{\"first\":0,\"kind\":\"bytes\",\"length\":1024,\"sum\":130560}"},
                  {"view", "ok:{\"first\":250,\"kind\":\"bytes\",\"length\":10,\"sum\":1521}"},
                  {"empty", "ok:{\"first\":null,\"kind\":\"bytes\",\"length\":0,\"sum\":0}"},
                  {"json", "ok:{\"first\":123,\"kind\":\"json\",\"length\":14,\"sum\":1111}"},
                  {"module",
                   "err:invalid args `path` for command `normalize`: command normalize "
                   "expected a value for key path but the IPC call used a bytes payload"}},
                 {"bytes", "bytes", "bytes", "bytes", "bytes"}},
        PageCase{"events",
                 {{"events", "ping:{\"a\":1};pong:\"x\""},
                  {"bad",
                   "err:invalid args `event` for command `emit`: event names hold only "
                   "letters, digits, `-`, `/`, `:` and `_`, and at least one of them"}},
                 {}}),
    [](const auto& p) { return p.param.page; });

}  // namespace
