// The app module: who the application is, and application-level listeners (this OS raises no
// application event, so they are only kept).
#include <vector>

#include "modules/args.hpp"
#include "modules/builtin.hpp"
#include "modules/shapes.hpp"

namespace fw::modules {
namespace {

// Answers questions about the application from details held since construction, and keeps a
// listener list that register_listener and remove_listener change. A listener is identified by
// event, handler and calling webview together, so a removal touches only entries made under the
// caller's own webview label.
class AppModule : public ipc::Module {
 public:
  explicit AppModule(AppDetails app) : app_(std::move(app)) {}
  std::string_view name() const override { return "app"; }

  bool handle(ipc::ModuleCall& call) override {
    const std::string_view cmd = call.command;
    // Returns nothing, so the one-line branches use the comma operator to answer first and then
    // return true.
    auto ok = [&](const nlohmann::json& v) { call.request.respond(answer_ok(dump(v))); };
    if (cmd == "version") return ok(app_.version), true;
    if (cmd == "name") return ok(app_.name), true;
    if (cmd == "framework_version") return ok(app_.framework_version), true;
    if (cmd == "identifier") return ok(app_.identifier), true;
    if (cmd == "bundle_type") {
      // An unset bundle type is answered as JSON null, not as an error.
      ok(app_.bundle_type ? nlohmann::json(*app_.bundle_type) : nlohmann::json());
      return true;
    }
    if (cmd == "supports_multiple_windows") return ok(true), true;
    if (cmd == "register_listener") {
      // Arguments are parsed only in the branches that need them, so the plain queries ignore
      // whatever body came along.
      Args args(call);
      auto event = args.string("event");
      // The getter has already answered with the reason; true keeps the router from answering a
      // second time.
      if (!event) return true;
      auto handler = args.u64("handler");
      if (!handler) return true;
      listeners_.push_back({*event, *handler, std::string(call.site.webview_label)});
      ok(nullptr);
      return true;
    }
    if (cmd == "remove_listener") {
      Args args(call);
      auto event = args.string("event");
      if (!event) return true;
      auto id = args.u64("id");
      if (!id) return true;
      // The size tells whether anything matched. Equal entries are not merged on registration, so
      // registering handler 7 twice for one event leaves two entries, and a single removal drops
      // both.
      const auto before = listeners_.size();
      std::erase_if(listeners_, [&](const Listener& l) {
        return l.event == *event && l.handler == *id && l.webview == call.site.webview_label;
      });
      if (before == listeners_.size()) {
        call.request.respond(answer_error("no listener " + std::to_string(*id) +
                                          " is registered for the event " + *event));
      } else {
        ok(nullptr);
      }
      return true;
    }
    return false;
  }

 private:
  struct Listener {
    std::string event;
    std::uint64_t handler;
    std::string webview;
  };
  AppDetails app_;
  std::vector<Listener> listeners_;
};

}  // namespace

std::shared_ptr<ipc::Module> make_app_module(AppDetails app) {
  return std::make_shared<AppModule>(std::move(app));
}

}  // namespace fw::modules
