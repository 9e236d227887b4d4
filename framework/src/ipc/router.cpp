/*
 * Puts each call through the permission check and only then picks who answers it: a module from
 * the map for a "plugin:" command, the application's handler for the others. Whatever nobody takes
 * ends in one shared not-found answer.
 */
#include "ipc/router.hpp"

namespace fw::ipc {

std::string not_found_text(std::string_view command) {
  std::string text = "Command ";
  text += command;
  text += " not found";
  return text;
}

Router::Router(CheckFn check, CommandHandler app_handler)
    : check_(std::move(check)), app_(std::move(app_handler)) {}

void Router::add(std::shared_ptr<Module> module) {
  std::string key(module->name());
  modules_[std::move(key)] = std::move(module);
}

void Router::dispatch(InvokeRequest& request, const acl::CallSite& site) const {
  const std::string_view command = request.command;
  // Without a check nothing passes.
  std::optional<std::string> refusal =
      check_
          ? check_(command, site)
          : std::optional<std::string>("Command " + std::string(command) + " not allowed by ACL");
  if (refusal) {
    request.respond(answer_error(std::move(*refusal)));
    return;
  }
  constexpr std::string_view prefix = "plugin:";
  if (command.substr(0, prefix.size()) == prefix) {
    const std::string_view rest = command.substr(prefix.size());
    // The first bar splits: "plugin:event|listen" gives module "event" and command "listen".
    const std::size_t bar = rest.find('|');
    if (bar != std::string_view::npos) {
      auto it = modules_.find(rest.substr(0, bar));
      if (it != modules_.end()) {
        ModuleCall call{rest.substr(bar + 1), request, site};
        // False means the module left the call unanswered, so it falls through to the not-found
        // answer; a plugin command never reaches the application's handler.
        if (it->second->handle(call)) return;
      }
    }
  } else if (app_ && app_(request)) {
    return;
  }
  request.respond(answer_error(not_found_text(command)));
}

}  // namespace fw::ipc
