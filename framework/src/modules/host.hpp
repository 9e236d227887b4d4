#pragma once
// What the built-in modules ask of the window host. One implementation per OS; tests use a fake.

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace fw::modules {

struct Position {
  std::int64_t x = 0;
  std::int64_t y = 0;
};

struct Size {
  std::int64_t width = 0;
  std::int64_t height = 0;
};

// Physical pixels, in the screen's coordinates.
struct MonitorInfo {
  std::optional<std::string> name;
  Position position;
  Size size;
  Position work_position;
  Size work_size;
  double scale_factor = 1.0;
};

struct WindowFacts {
  std::string title;
  Position inner_position;  // physical pixels
  Position outer_position;
  Size inner_size;
  Size outer_size;
  double scale_factor = 1.0;
  bool fullscreen = false;
  bool minimized = false;
  bool maximized = false;
  bool focused = false;
  bool decorated = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool visible = true;
  bool enabled = true;
  bool always_on_top = false;
  std::optional<std::string> theme;  // "light" or "dark"; none when unknown
};

struct WebviewFacts {
  std::string label;
  std::string window_label;
  Position position;  // physical pixels, relative to the window's client area
  Size size;
};

class Host {
 public:
  virtual ~Host() = default;

  virtual std::vector<std::string> window_labels() = 0;
  virtual std::optional<WindowFacts> window(std::string_view label) = 0;
  virtual bool toggle_maximize(std::string_view label) = 0;
  virtual std::vector<MonitorInfo> monitors() = 0;
  virtual std::optional<MonitorInfo> primary_monitor() = 0;
  virtual std::optional<Position> cursor_position() = 0;

  virtual std::vector<WebviewFacts> webviews() = 0;
  virtual bool toggle_devtools(std::string_view webview_label) = 0;
  // Hands {"event","id","payload"} to the page callback `handler` of that webview.
  virtual void deliver_event(std::string_view webview_label, std::uint64_t handler,
                             const std::string& event_json) = 0;

  // A base directory by its plain name ("home", "cache", "config", "data", "temp", "runtime",
  // "music", "documents", "downloads", "pictures", "public", "videos", "desktop", "templates",
  // "executable_dir", "resources"), or none when the system has none.
  virtual std::optional<std::string> base_directory(std::string_view name) = 0;
  virtual std::string current_directory() = 0;

  // Both act once the current answer has gone out.
  virtual void restart() = 0;
  virtual void exit(int code) = 0;
};

}  // namespace fw::modules
