/*
 * Turns the host's positions, sizes and monitors into JSON objects, and JSON values into the text
 * that answers carry.
 */
#include "modules/shapes.hpp"

namespace fw::modules {

nlohmann::json to_json(const Position& p) {
  return {{"x", p.x}, {"y", p.y}};
}

nlohmann::json to_json(const Size& s) {
  return {{"width", s.width}, {"height", s.height}};
}

nlohmann::json to_json(const MonitorInfo& m) {
  nlohmann::json j;
  // A monitor without a name still has the key, with null as its value.
  j["name"] = m.name ? nlohmann::json(*m.name) : nlohmann::json();
  j["size"] = to_json(m.size);
  j["position"] = to_json(m.position);
  j["workArea"] = {{"position", to_json(m.work_position)}, {"size", to_json(m.work_size)}};
  j["scaleFactor"] = m.scale_factor;
  return j;
}

std::string dump(const nlohmann::json& value) {
  // The library's default handler throws on invalid UTF-8, which a window title could contain.
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace fw::modules
