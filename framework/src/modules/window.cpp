// The window module: the granted queries of a window and its monitors, and the maximise toggle.
#include "modules/args.hpp"
#include "modules/builtin.hpp"
#include "modules/shapes.hpp"

namespace fw::modules {
namespace {

// The right and bottom edges are excluded, so monitors side by side never claim the same point.
// One at x 0 with width 1920 holds 0 to 1919, and 1920 belongs to its neighbour.
bool contains(const MonitorInfo& m, std::int64_t x, std::int64_t y) {
  return x >= m.position.x && y >= m.position.y && x < m.position.x + m.size.width &&
         y < m.position.y + m.size.height;
}

// Lets a page tell "no such monitor" from an error: the call succeeds with null.
nlohmann::json monitor_or_null(const std::optional<MonitorInfo>& m) {
  return m ? to_json(*m) : nlohmann::json();
}

class WindowModule : public ipc::Module {
 public:
  explicit WindowModule(Host& host) : host_(host) {}
  std::string_view name() const override { return "window"; }

  // Commands that concern no single window are answered first. The rest share one path: check the
  // name, settle the label, fetch that window's facts once, then pick the value asked for.
  bool handle(ipc::ModuleCall& call) override {
    const std::string_view cmd = call.command;
    auto ok = [&](const nlohmann::json& v) { call.request.respond(answer_ok(dump(v))); };
    // The comma sends the answer and then yields true, since ok itself returns nothing.
    if (cmd == "get_all_windows") return ok(host_.window_labels()), true;
    if (cmd == "available_monitors") {
      // Made an array explicitly, because a default JSON value would be sent as null when there
      // are no monitors.
      nlohmann::json list = nlohmann::json::array();
      for (const auto& m : host_.monitors()) list.push_back(to_json(m));
      ok(list);
      return true;
    }
    if (cmd == "primary_monitor") return ok(monitor_or_null(host_.primary_monitor())), true;
    if (cmd == "cursor_position") {
      auto p = host_.cursor_position();
      if (!p) {
        call.request.respond(answer_error("the cursor position is not available"));
      } else {
        ok(to_json(*p));
      }
      return true;
    }
    if (cmd == "monitor_from_point") {
      Args args(call);
      // The coordinates are read one at a time, so a bad x ends the call before y is looked at.
      auto x = args.i64("x");
      if (!x) return true;
      auto y = args.i64("y");
      if (!y) return true;
      std::optional<MonitorInfo> found;
      // The first match in the host's order is kept when monitors overlap, as mirrored ones can. A
      // point outside them all answers null.
      for (const auto& m : host_.monitors())
        if (!found && contains(m, *x, *y)) found = m;
      ok(monitor_or_null(found));
      return true;
    }
    if (cmd == "activity_name" || cmd == "scene_identifier") {
      call.request.respond(answer_error(std::string(cmd) + " is not supported on this platform"));
      return true;
    }
    // The name is checked before any argument is read or the host is asked, so a foreign command
    // is passed on without a response. The final else below also relies on this check.
    if (!is_window_query(cmd)) return false;

    Args args(call);
    auto label_arg = args.optional_string("label");
    if (!label_arg) return true;
    // Without a label the question is about the window the call came from.
    const std::string label = label_arg->value_or(std::string(call.site.window_label));
    // The facts are a snapshot taken once per call, and the branches below read from it. An
    // unknown label is an error that names the label.
    auto facts = host_.window(label);
    if (!facts) {
      call.request.respond(answer_error("window not found: " + label));
      return true;
    }
    const WindowFacts& w = *facts;
    if (cmd == "internal_toggle_maximize") {
      // A window that may not be resized or maximised is left as it is. The page receives null
      // either way and has to ask is_maximized to learn the state.
      if (w.resizable && w.maximizable) host_.toggle_maximize(label);
      ok(nullptr);
    } else if (cmd == "scale_factor") {
      ok(w.scale_factor);
    } else if (cmd == "inner_position") {
      ok(to_json(w.inner_position));
    } else if (cmd == "outer_position") {
      ok(to_json(w.outer_position));
    } else if (cmd == "inner_size") {
      ok(to_json(w.inner_size));
    } else if (cmd == "outer_size") {
      ok(to_json(w.outer_size));
    } else if (cmd == "title") {
      ok(w.title);
    } else if (cmd == "theme") {
      // An unknown theme is sent as null, not as a guess between light and dark.
      ok(w.theme ? nlohmann::json(*w.theme) : nlohmann::json());
    } else if (cmd == "current_monitor") {
      // The monitor under the window's centre, as the user sees it.
      const std::int64_t cx = w.outer_position.x + w.outer_size.width / 2;
      // Halving the outer size includes the frame. A window at y 900 with height 400 has its
      // centre at 1100, so it counts as being on a monitor that starts at 1080, although its top
      // is on the one above.
      const std::int64_t cy = w.outer_position.y + w.outer_size.height / 2;
      std::optional<MonitorInfo> found;
      for (const auto& m : host_.monitors())
        if (!found && contains(m, cx, cy)) found = m;
      // A window dragged mostly off the screens can have its centre on no monitor. The primary one
      // stands in, and null remains only if the host has none.
      ok(monitor_or_null(found ? found : host_.primary_monitor()));
    } else {
      ok(flag(w, cmd));
    }
    return true;
  }

 private:
  // This list and the branches in handle belong together. A name added here without a branch of
  // its own ends up in flag.
  static bool is_window_query(std::string_view cmd) {
    static constexpr std::string_view queries[] = {"internal_toggle_maximize",
                                                   "scale_factor",
                                                   "inner_position",
                                                   "outer_position",
                                                   "inner_size",
                                                   "outer_size",
                                                   "title",
                                                   "theme",
                                                   "current_monitor",
                                                   "is_fullscreen",
                                                   "is_minimized",
                                                   "is_maximized",
                                                   "is_focused",
                                                   "is_decorated",
                                                   "is_resizable",
                                                   "is_maximizable",
                                                   "is_minimizable",
                                                   "is_closable",
                                                   "is_visible",
                                                   "is_enabled",
                                                   "is_always_on_top"};
    for (auto q : queries)
      if (q == cmd) return true;
    return false;
  }

  // Expects a name that passed is_window_query and was not handled by an earlier branch. The last
  // return has no test of its own, so it answers for "is_always_on_top" and for whatever else gets
  // this far.
  static bool flag(const WindowFacts& w, std::string_view cmd) {
    if (cmd == "is_fullscreen") return w.fullscreen;
    if (cmd == "is_minimized") return w.minimized;
    if (cmd == "is_maximized") return w.maximized;
    if (cmd == "is_focused") return w.focused;
    if (cmd == "is_decorated") return w.decorated;
    if (cmd == "is_resizable") return w.resizable;
    if (cmd == "is_maximizable") return w.maximizable;
    if (cmd == "is_minimizable") return w.minimizable;
    if (cmd == "is_closable") return w.closable;
    if (cmd == "is_visible") return w.visible;
    if (cmd == "is_enabled") return w.enabled;
    return w.always_on_top;
  }

  Host& host_;
};

class WebviewModule : public ipc::Module {
 public:
  explicit WebviewModule(Host& host) : host_(host) {}
  std::string_view name() const override { return "webview"; }

  // Works like the window module: the list needs no label, and the other three commands look up
  // one webview before they act.
  bool handle(ipc::ModuleCall& call) override {
    const std::string_view cmd = call.command;
    auto ok = [&](const nlohmann::json& v) { call.request.respond(answer_ok(dump(v))); };
    if (cmd == "get_all_webviews") {
      nlohmann::json list = nlohmann::json::array();
      for (const auto& v : host_.webviews())
        list.push_back({{"label", v.label}, {"windowLabel", v.window_label}});
      ok(list);
      return true;
    }
    // Turned down before the arguments are read, so that the last else below can only mean the
    // devtools toggle.
    if (cmd != "webview_position" && cmd != "webview_size" && cmd != "internal_toggle_devtools")
      return false;
    Args args(call);
    auto label_arg = args.optional_string("label");
    if (!label_arg) return true;
    // Without a label the calling webview asks about itself, not about its window.
    const std::string label = label_arg->value_or(std::string(call.site.webview_label));
    std::optional<WebviewFacts> facts;
    // The host offers no lookup by label, so the whole list is searched. If a label appeared
    // twice, the last entry would count.
    for (auto& v : host_.webviews())
      if (v.label == label) facts = v;
    if (!facts) {
      call.request.respond(answer_error("webview not found: " + label));
      return true;
    }
    if (cmd == "webview_position") {
      ok(to_json(facts->position));
    } else if (cmd == "webview_size") {
      ok(to_json(facts->size));
    } else {
      // Reached only for a webview that was found. The answer is null and does not carry the
      // host's result.
      host_.toggle_devtools(label);
      ok(nullptr);
    }
    return true;
  }

 private:
  Host& host_;
};

}  // namespace

std::shared_ptr<ipc::Module> make_window_module(Host& host) {
  return std::make_shared<WindowModule>(host);
}

std::shared_ptr<ipc::Module> make_webview_module(Host& host) {
  return std::make_shared<WebviewModule>(host);
}

}  // namespace fw::modules
