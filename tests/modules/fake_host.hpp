/*
 * Stands in for the real host in module tests: queries are answered from public containers that a
 * test fills beforehand, and actions are appended to one log in the order they happen. Because
 * actions and deliveries share that log, a test can compare it whole to check both content and
 * order.
 */
#pragma once
// A host with fixed facts that records what the modules ask it to do.

#include <map>
#include <string>
#include <vector>

#include "modules/host.hpp"

namespace testing_host {

struct FakeHost : fw::modules::Host {
  // Kept sorted by label, which is why window_labels gives "fixed" before "main". The transparent
  // comparator lets find take a string_view without building a string.
  std::map<std::string, fw::modules::WindowFacts, std::less<>> windows;
  std::vector<fw::modules::MonitorInfo> monitor_list;
  std::vector<fw::modules::WebviewFacts> webview_list;
  std::map<std::string, std::string, std::less<>> dirs;
  std::vector<std::string> log;  // what the modules did, in order

  std::vector<std::string> window_labels() override {
    std::vector<std::string> v;
    for (auto& [k, w] : windows) v.push_back(k);
    return v;
  }
  std::optional<fw::modules::WindowFacts> window(std::string_view label) override {
    auto it = windows.find(label);
    if (it == windows.end()) return std::nullopt;
    return it->second;
  }
  // Succeeds for any label, so a module has to check the window itself.
  bool toggle_maximize(std::string_view label) override {
    log.push_back("toggle_maximize " + std::string(label));
    return true;
  }
  std::vector<fw::modules::MonitorInfo> monitors() override { return monitor_list; }
  // The first monitor listed counts as the primary one.
  std::optional<fw::modules::MonitorInfo> primary_monitor() override {
    if (monitor_list.empty()) return std::nullopt;
    return monitor_list.front();
  }
  std::optional<fw::modules::Position> cursor_position() override {
    return fw::modules::Position{5, 6};
  }
  std::vector<fw::modules::WebviewFacts> webviews() override { return webview_list; }
  bool toggle_devtools(std::string_view label) override {
    log.push_back("toggle_devtools " + std::string(label));
    return true;
  }
  void deliver_event(std::string_view webview, std::uint64_t handler,
                     const std::string& json) override {
    // The event tests pick the handler number out of this line, so its layout must stay.
    log.push_back("deliver " + std::string(webview) + " " + std::to_string(handler) + " " + json);
  }
  std::optional<std::string> base_directory(std::string_view name) override {
    auto it = dirs.find(name);
    if (it == dirs.end()) return std::nullopt;
    return it->second;
  }
  std::string current_directory() override { return "/work/cwd"; }
  // Only logged, as is exit, so the test process keeps running.
  void restart() override { log.push_back("restart"); }
  void exit(int code) override { log.push_back("exit " + std::to_string(code)); }
};

}  // namespace testing_host
