#pragma once
// A built-in module: answers the commands addressed "plugin:<name>|<command>".

#include <string_view>

#include "framework/acl.hpp"
#include "framework/invoke.hpp"

namespace fw::ipc {

struct ModuleCall {
  std::string_view command;  // the part after "|"
  InvokeRequest& request;    // the call as the page sent it, with its responder
  const acl::CallSite& site;
};

class Module {
 public:
  virtual ~Module() = default;
  virtual std::string_view name() const = 0;
  // False, without answering, for a command the module does not have.
  virtual bool handle(ModuleCall& call) = 0;
};

}  // namespace fw::ipc
