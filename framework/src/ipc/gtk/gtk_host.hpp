#pragma once
// The modules' host on GTK 3 and WebKitGTK: the views that carry a channel, and what the
// modules ask of their windows, monitors, directories and process.

#include <webkit2/webkit2.h>

#include <functional>
#include <string>
#include <vector>

#include "modules/host.hpp"

namespace fw::ipc {

struct HostedView {
  WebKitWebView* view;
  std::string window_label;
  std::string webview_label;
};

class GtkHost : public modules::Host {
 public:
  void add(const HostedView& v) { views_.push_back(v); }
  void remove(WebKitWebView* view);

  std::vector<std::string> window_labels() override;
  std::optional<modules::WindowFacts> window(std::string_view label) override;
  bool toggle_maximize(std::string_view label) override;
  std::vector<modules::MonitorInfo> monitors() override;
  std::optional<modules::MonitorInfo> primary_monitor() override;
  std::optional<modules::Position> cursor_position() override;
  std::vector<modules::WebviewFacts> webviews() override;
  bool toggle_devtools(std::string_view webview_label) override;
  void deliver_event(std::string_view webview_label, std::uint64_t handler,
                     const std::string& event_json) override;
  std::optional<std::string> base_directory(std::string_view name) override;
  std::string current_directory() override;
  void restart() override;
  void exit(int code) override;

 private:
  GtkWindow* find_window(std::string_view label) const;

  std::vector<HostedView> views_;
};

}  // namespace fw::ipc
