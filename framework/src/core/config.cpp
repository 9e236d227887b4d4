/*
 * Turns JSON text into a Config or an error message. parse_config reads the required identity and
 * windows first, then the optional sections, and read_window fills and checks one window at a
 * time. Helpers report problems by throwing, and parse_config turns each standard exception into
 * the result's error text, so callers need not catch parse or validation errors.
 */
#include "framework/config.hpp"

namespace fw {
namespace {

using nlohmann::json;

// A missing or null field leaves `out` at its default. A value of the wrong type throws from get
// and so fails the whole parse.
template <class T>
void optional_field(const json& obj, const char* key, T& out) {
  if (auto it = obj.find(key); it != obj.end() && !it->is_null()) out = it->get<T>();
}

// Overload resolution prefers this more specialised form for optional members, so get is asked for
// the inner type and an absent field leaves the optional untouched.
template <class T>
void optional_field(const json& obj, const char* key, std::optional<T>& out) {
  if (auto it = obj.find(key); it != obj.end() && !it->is_null()) out = it->get<T>();
}

WindowConfig read_window(const json& w) {
  WindowConfig c;
  // The label is the one field a window must have; at throws when it is missing.
  c.label = w.at("label").get<std::string>();
  optional_field(w, "url", c.url);
  optional_field(w, "title", c.title);
  optional_field(w, "width", c.width);
  optional_field(w, "height", c.height);
  optional_field(w, "minWidth", c.min_width);
  optional_field(w, "minHeight", c.min_height);
  optional_field(w, "maxWidth", c.max_width);
  optional_field(w, "maxHeight", c.max_height);
  optional_field(w, "x", c.x);
  optional_field(w, "y", c.y);
  optional_field(w, "center", c.center);
  optional_field(w, "maximized", c.maximized);
  optional_field(w, "create", c.create);
  optional_field(w, "resizable", c.resizable);
  optional_field(w, "maximizable", c.maximizable);
  optional_field(w, "minimizable", c.minimizable);
  optional_field(w, "closable", c.closable);
  optional_field(w, "fullscreen", c.fullscreen);
  optional_field(w, "focus", c.focus);
  optional_field(w, "visible", c.visible);
  optional_field(w, "decorations", c.decorations);
  optional_field(w, "transparent", c.transparent);
  optional_field(w, "alwaysOnTop", c.always_on_top);
  optional_field(w, "alwaysOnBottom", c.always_on_bottom);
  optional_field(w, "skipTaskbar", c.skip_taskbar);
  optional_field(w, "incognito", c.incognito);
  optional_field(w, "zoomHotkeys", c.zoom_hotkeys);
  optional_field(w, "dragDrop", c.drag_drop);
  optional_field(w, "useHttpsScheme", c.use_https_scheme);
  optional_field(w, "userAgent", c.user_agent);
  // The checks run after all fields are read, so they also cover defaults: minWidth 900 with
  // minHeight 400 is refused for a window 800 wide, whether that width was given or defaulted.
  if (c.label.empty()) throw std::invalid_argument("a window has an empty label");
  if (!(c.width > 0 && c.height > 0)) throw std::invalid_argument("a window size is not positive");
  if (c.min_width && c.min_height && (*c.min_width > c.width || *c.min_height > c.height))
    throw std::invalid_argument("a window's minimum size exceeds its size");
  return c;
}

}  // namespace

ConfigResult parse_config(std::string_view json_text) {
  ConfigResult r;
  try {
    json doc = json::parse(json_text);
    Config c;
    const json& id = doc.at("identity");
    c.product_name = id.at("productName").get<std::string>();
    c.binary_name = id.at("binaryName").get<std::string>();
    c.version = id.at("version").get<std::string>();
    c.identifier = id.at("identifier").get<std::string>();
    for (const json& w : doc.at("windows")) {
      c.windows.push_back(read_window(w));
      // Compares the window just added with the earlier ones; the bound i + 1 < size keeps it from
      // being compared with itself.
      for (std::size_t i = 0; i + 1 < c.windows.size(); ++i)
        if (c.windows[i].label == c.windows.back().label)
          throw std::invalid_argument("two windows share the label " + c.windows.back().label);
    }
    // value returns a temporary, which the const reference keeps alive for the whole if statement.
    // A section that is null or not an object is ignored here, unlike "plugins" below, where even
    // null is an error.
    if (const auto& b = doc.value("build", json::object()); b.is_object()) {
      optional_field(b, "webDist", c.build.web_dist);
      optional_field(b, "devUrl", c.build.dev_url);
    }
    if (const auto& p = doc.value("packaging", json::object()); p.is_object())
      optional_field(p, "icons", c.packaging_icons);
    if (const auto& s = doc.value("security", json::object()); s.is_object())
      optional_field(s, "csp", c.csp);
    if (auto it = doc.find("plugins"); it != doc.end()) {
      if (!it->is_object()) throw std::invalid_argument("plugins is not an object");
      c.plugins = *it;
    }
    // The config is stored only once everything has passed, so a failed parse never hands out a
    // half-filled one.
    r.config = std::move(c);
  } catch (const std::exception& e) {
    r.error = e.what();
  }
  return r;
}

}  // namespace fw
