// Resources, and the process and updater plugins' modules.
#include "modules/args.hpp"
#include "modules/builtin.hpp"
#include "modules/event.hpp"
#include "modules/shapes.hpp"

namespace fw::modules {
namespace {

// No module of this build opens resources, so every id is unknown.
class ResourcesModule : public ipc::Module {
 public:
  std::string_view name() const override { return "resources"; }
  bool handle(ipc::ModuleCall& call) override {
    if (call.command != "close") return false;
    Args args(call);
    // The id is read before the refusal so that the error can name it. Other commands are turned
    // down before any argument is looked at.
    auto rid = args.u64("rid");
    if (!rid) return true;
    call.request.respond(answer_error("resource " + std::to_string(*rid) + " is not open"));
    return true;
  }
};

class ProcessModule : public ipc::Module {
 public:
  explicit ProcessModule(Host& host) : host_(host) {}
  std::string_view name() const override { return "process"; }
  bool handle(ipc::ModuleCall& call) override {
    if (call.command == "restart") {
      // The answer is handed over first, because the host restarts once the current answer has
      // gone out. The text is the JSON literal null, as there is no result to report.
      call.request.respond(answer_ok("null"));
      host_.restart();
      return true;
    }
    if (call.command == "exit") {
      Args args(call);
      // A missing code means 0. One that cannot be read returns before the host is called, so the
      // application keeps running.
      auto code = args.optional_i32("code", 0);
      if (!code) return true;
      call.request.respond(answer_ok("null"));
      host_.exit(*code);
      return true;
    }
    return false;
  }

 private:
  Host& host_;
};

// This build never fetches or runs an update: with no endpoint there is nothing to ask, and an
// update can only come from a check that found one.
class UpdaterModule : public ipc::Module {
 public:
  explicit UpdaterModule(std::vector<std::string> endpoints) : endpoints_(std::move(endpoints)) {}
  std::string_view name() const override { return "updater"; }
  bool handle(ipc::ModuleCall& call) override {
    const std::string_view cmd = call.command;
    if (cmd == "check") {
      // Both cases are errors, and the endpoint list only chooses the wording, so a page can tell
      // a missing configuration from a build that does not fetch.
      call.request.respond(answer_error(endpoints_.empty()
                                            ? "the updater has no endpoint configured"
                                            : "the updater of this build does not fetch updates"));
      return true;
    }
    // Since check never succeeds, these three need no state: they refuse in the same way whatever
    // was called before.
    if (cmd == "download" || cmd == "install" || cmd == "download_and_install") {
      call.request.respond(answer_error("no update is available: no check has found one"));
      return true;
    }
    return false;
  }

 private:
  std::vector<std::string> endpoints_;
};

// Exact, case-sensitive comparison: "Process" does not switch on the process module.
bool has(const std::vector<std::string>& names, std::string_view name) {
  for (const auto& n : names)
    if (n == name) return true;
  return false;
}

}  // namespace

std::shared_ptr<ipc::Module> make_resources_module() {
  return std::make_shared<ResourcesModule>();
}

std::shared_ptr<ipc::Module> make_process_module(Host& host) {
  return std::make_shared<ProcessModule>(host);
}

std::shared_ptr<ipc::Module> make_updater_module(std::vector<std::string> endpoints) {
  return std::make_shared<UpdaterModule>(std::move(endpoints));
}

// Builds the set of modules for one application. Six are present in every set, while process and
// updater join only when the plugin list names them. Modules made with the host keep a reference
// to it, so the host must outlive them.
BuiltinModules builtin_modules(Host& host, AppDetails app, const std::vector<std::string>& plugins,
                               const nlohmann::json& plugin_settings) {
  BuiltinModules out;
  // The event module is kept under its own type as well as in the list below. Both point to the
  // same object, so its listeners are shared by whoever reaches it either way.
  out.events = std::make_shared<EventModule>(host);
  // This must come before the next line, which moves app away and the identifier with it.
  out.modules.push_back(make_path_module(host, app.identifier));
  out.modules.push_back(make_app_module(std::move(app)));
  out.modules.push_back(out.events);
  out.modules.push_back(make_resources_module());
  out.modules.push_back(make_webview_module(host));
  out.modules.push_back(make_window_module(host));
  if (has(plugins, "process")) out.modules.push_back(make_process_module(host));
  if (has(plugins, "updater")) {
    std::vector<std::string> endpoints;
    // The settings are expected as an object holding "updater", which holds an "endpoints" array.
    // Any other shape leaves the list empty instead of failing, and items that are not strings are
    // skipped: "a", 7, "b" gives "a" and "b".
    if (plugin_settings.is_object()) {
      auto it = plugin_settings.find("updater");
      if (it != plugin_settings.end() && it->is_object()) {
        auto e = it->find("endpoints");
        if (e != it->end() && e->is_array())
          for (const auto& item : *e)
            if (item.is_string()) endpoints.push_back(item.get<std::string>());
      }
    }
    out.modules.push_back(make_updater_module(std::move(endpoints)));
  }
  return out;
}

}  // namespace fw::modules
