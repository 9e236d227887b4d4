// The built-in modules on any call a page can make: each answers once, with JSON for a value,
// events carry the payload the page sent, and the path helpers keep their own laws. Each call
// runs on a 1 MiB stack, the size of the Windows UI thread's.

#include <pthread.h>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "fake_host.hpp"
#include "modules/builtin.hpp"
#include "modules/path_strings.hpp"
#include "require.hpp"

namespace {

using kelo::fuzz::require;
using json = nlohmann::json;

constexpr std::string_view module_names[] = {"app",     "event",     "path",    "window",
                                             "webview", "resources", "process", "updater"};
// Most pairings with a module are mismatches, and those check that a module leaves a foreign
// command unanswered. One byte modulo the table's length picks the entry, so inserting or
// reordering names changes what saved inputs mean, and entries past 256 could not be reached.
constexpr std::string_view commands[] = {"activity_name",
                                         "available_monitors",
                                         "basename",
                                         "bundle_type",
                                         "check",
                                         "current_monitor",
                                         "cursor_position",
                                         "dirname",
                                         "download",
                                         "download_and_install",
                                         "emit",
                                         "emit_to",
                                         "extname",
                                         "framework_version",
                                         "get_all_webviews",
                                         "get_all_windows",
                                         "identifier",
                                         "inner_position",
                                         "inner_size",
                                         "install",
                                         "internal_toggle_maximize",
                                         "is_absolute",
                                         "is_closable",
                                         "is_decorated",
                                         "is_enabled",
                                         "is_focused",
                                         "is_fullscreen",
                                         "is_maximizable",
                                         "is_maximized",
                                         "is_minimizable",
                                         "is_minimized",
                                         "is_resizable",
                                         "is_visible",
                                         "join",
                                         "listen",
                                         "monitor_from_point",
                                         "name",
                                         "normalize",
                                         "outer_position",
                                         "outer_size",
                                         "primary_monitor",
                                         "register_listener",
                                         "remove_listener",
                                         "resolve",
                                         "resolve_directory",
                                         "scale_factor",
                                         "scene_identifier",
                                         "supports_multiple_windows",
                                         "theme",
                                         "title",
                                         "unlisten",
                                         "version",
                                         "webview_position",
                                         "webview_size"};

// The join before the return keeps `work` and all it captures by reference alive while the thread
// uses them, and lets the caller read the results without a lock. The stack size must be set
// before the thread is created. Recursion that needs more than 1 MiB crashes the run here, though
// it could pass on the main thread's stack.
void on_small_stack(const std::function<void()>& work) {
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  pthread_attr_setstacksize(&attr, std::size_t{1} << 20);
  pthread_t thread;
  // The lambda captures nothing so that it converts to the plain function pointer pthread_create
  // takes; `work` travels through the void pointer instead, and its const is put back inside.
  auto run = [](void* arg) -> void* {
    (*static_cast<const std::function<void()>*>(arg))();
    return nullptr;
  };
  require(pthread_create(&thread, &attr, run, const_cast<std::function<void()>*>(&work)) == 0,
          "a thread starts");
  pthread_join(thread, nullptr);
  pthread_attr_destroy(&attr);
}

// Each run gets a new host, so no state passes from one input to the next. The label "main" must
// agree with the call site in call() and with the delivery prefix that run() looks for.
testing_host::FakeHost make_host() {
  testing_host::FakeHost h;
  fw::modules::WindowFacts w;
  w.title = "main";
  w.inner_size = {1366, 800};
  h.windows["main"] = w;
  h.monitor_list = {{"Left", {0, 0}, {1920, 1080}, {0, 0}, {1920, 1040}, 1.0}};
  h.webview_list = {{"main", "main", {0, 0}, {1366, 800}}};
  h.dirs = {{"home", "/home/u"}, {"data", "/home/u/.local/share"}, {"cache", "/home/u/.cache"}};
  return h;
}

// The count is kept apart from the answer because a second answer overwrites the first and would
// otherwise go unseen.
struct Answered {
  int count = 0;
  fw::InvokeAnswer answer;
};

// The request carries the full name, such as "plugin:event|listen", while the module gets the bare
// "listen". The responder writes into a local by reference, so an answer has to come before
// handle() returns. `handled` is overwritten on each call.
Answered call(fw::ipc::Module& module, std::string_view command, fw::BodyKind kind,
              std::string_view body, bool& handled) {
  Answered out;
  const std::string full = "plugin:" + std::string(module.name()) + "|" + std::string(command);
  fw::InvokeRequest request{full, kind, body, [&](fw::InvokeAnswer a) {
                              ++out.count;
                              out.answer = std::move(a);
                            }};
  const fw::acl::CallSite site{"main", "main", "kelo://localhost/index.html"};
  fw::ipc::ModuleCall module_call{command, request, site};
  handled = module.handle(module_call);
  return out;
}

// The laws need no expected output, so they can be tested on any text, the empty path included:
// that one must still normalize to something and have a directory name.
void check_paths(std::string_view p) {
  using namespace fw::modules;
  const std::string n = normalize_path(p);
  require(normalize_path(n) == n, "normalizing is idempotent");
  require(!n.empty(), "a normalized path is never empty");
  require(path_is_absolute(n) == path_is_absolute(p), "normalizing keeps a path absolute or not");
  // The absolute working directory passed here is what makes the result absolute for a relative
  // path too.
  const std::string r = resolve_paths({std::string(p)}, "/work/cwd");
  require(path_is_absolute(r) && normalize_path(r) == r, "a resolved path is absolute and normal");
  const std::string base = path_basename(p);
  require(base.find('/') == std::string::npos, "a base name holds no slash");
  const std::string ext = path_extname(p);
  // For "/a/b.txt" the base name is "b.txt" and the extension ".txt". The size test comes first
  // because the subtraction after it is unsigned and would wrap for an extension longer than the
  // base name.
  require(ext.empty() || (ext[0] == '.' && base.size() >= ext.size() &&
                          base.substr(base.size() - ext.size()) == ext),
          "the extension ends the base name");
  require(!path_dirname(p).empty(), "a directory name is never empty");
}

void run(std::string_view module_name, std::string_view command, fw::BodyKind kind,
         std::string_view body) {
  testing_host::FakeHost host = make_host();
  auto built = fw::modules::builtin_modules(
      host, {"KeloVivid", "1.0.0", "ir.kelo.vivid", "1.0.0", {}}, {"process", "updater"},
      {{"updater", {{"endpoints", json::array()}}}});
  fw::ipc::Module* module = nullptr;
  fw::ipc::Module* events = nullptr;
  for (auto& m : built.modules) {
    // Two separate tests, not an else, since both pointers name the same module when "event" is
    // the one picked. They are borrowed from `built.modules` and are good only as long as `built`
    // lives.
    if (m->name() == module_name) module = m.get();
    if (m->name() == "event") events = m.get();
  }
  if (module == nullptr) return;

  // A listener for any event the page may name, so an emit has someone to deliver to.
  const json parsed = json::parse(body, nullptr, false);
  std::string event = "e";
  if (parsed.is_object() && parsed.contains("event") && parsed["event"].is_string())
    event = parsed["event"].get<std::string>();
  bool handled = false;
  // Listening has to come before the call under test, or an emit would find nobody. Handler 7 is
  // the number that returns in the "deliver main 7 " entries.
  call(*events, "listen", fw::BodyKind::json,
       json{{"event", event}, {"handler", 7}}.dump(-1, ' ', false, json::error_handler_t::replace),
       handled);
  // Clearing the log drops whatever the listen call wrote, so the loop below sees only what the
  // tested call caused.
  host.log.clear();

  // Only the module's own work runs on the small stack; the checks below may recurse.
  Answered got;
  on_small_stack([&] { got = call(*module, command, kind, body, handled); });
  require(got.count == (handled ? 1 : 0), "a handled call is answered once, another not at all");
  if (got.count == 1 && got.answer.ok) {
    require(json::accept(got.answer.payload), "a value is JSON text");
  }
  for (const std::string& entry : host.log) {
    constexpr std::string_view deliver = "deliver main 7 ";
    if (entry.substr(0, deliver.size()) != deliver) continue;
    const json e = json::parse(entry.substr(deliver.size()), nullptr, false);
    require(e.is_object() && e.contains("payload"), "a delivered event is JSON with a payload");
    // Without a payload from the page there is nothing to compare, yet the delivered event must
    // still have a `payload` member, as checked above.
    if (parsed.is_object() && parsed.contains("payload")) {
      require(e["payload"] == parsed["payload"], "the event carries the payload as sent");
    }
  }
  // The helpers are called directly here, so the path laws are checked whichever command was
  // picked and even if the module refused the call.
  if (module_name == "path" && parsed.is_object() && parsed.contains("path") &&
      parsed["path"].is_string()) {
    check_paths(parsed["path"].get<std::string>());
  }
}

}  // namespace

// The first byte picks the module and the body's kind, the second the command; the rest is
// the body.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  // With eight modules only the low three bits choose, so bit 7 sets the kind independently: 0x81
  // is the `event` module with a bytes body. A table whose length does not divide 128 would tie
  // the two together.
  const std::string_view module = module_names[data[0] % std::size(module_names)];
  const fw::BodyKind kind = (data[0] & 0x80u) != 0 ? fw::BodyKind::bytes : fw::BodyKind::json;
  const std::string_view command = commands[data[1] % std::size(commands)];
  const std::string_view body(reinterpret_cast<const char*>(data + 2), size - 2);
  run(module, command, kind, body);
  return 0;
}
