#pragma once
// Routes one authenticated call: permission check, then a built-in module or the application's
// own handler. Runs on the thread that delivers the calls, one call at a time.

#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "framework/acl.hpp"
#include "framework/invoke.hpp"
#include "ipc/module.hpp"

namespace fw::ipc {

// The refusal text for a call, or none when it may pass.
using CheckFn =
    std::function<std::optional<std::string>(std::string_view command, const acl::CallSite& site)>;

std::string not_found_text(std::string_view command);

class Router {
 public:
  Router(CheckFn check, CommandHandler app_handler);

  // A later module of the same name replaces the earlier one.
  void add(std::shared_ptr<Module> module);

  // Answers the call through its responder exactly once (unless a handler keeps it pending).
  void dispatch(InvokeRequest& request, const acl::CallSite& site) const;

 private:
  CheckFn check_;
  CommandHandler app_;
  std::map<std::string, std::shared_ptr<Module>, std::less<>> modules_;
};

}  // namespace fw::ipc
