#pragma once
// Page events: listeners registered by the pages, and emits from a page to them.

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "ipc/module.hpp"
#include "modules/host.hpp"

namespace fw::modules {

class EventModule : public ipc::Module {
 public:
  explicit EventModule(Host& host) : host_(host) {}
  std::string_view name() const override { return "event"; }
  bool handle(ipc::ModuleCall& call) override;

  // A webview loaded a new page: the old page's callbacks are gone.
  void forget_webview(std::string_view webview_label);
  std::size_t listener_count() const noexcept { return listeners_.size(); }

 private:
  struct Listener {
    std::uint64_t id;
    std::string event;
    std::string webview;
    std::string window;
    std::uint64_t handler;
  };
  void deliver(const std::string& event, const nlohmann::json& payload,
               const std::function<bool(const Listener&)>& wanted);

  Host& host_;
  std::vector<Listener> listeners_;
  std::uint64_t next_id_ = 1;
};

// Letters, digits, '-', '/', ':' and '_', at least one.
bool valid_event_name(std::string_view name);

}  // namespace fw::modules
