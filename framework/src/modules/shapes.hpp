#pragma once
// The JSON shapes of the host's facts as the page receives them.

#include <nlohmann/json.hpp>

#include "modules/host.hpp"

namespace fw::modules {

nlohmann::json to_json(const Position& p);
nlohmann::json to_json(const Size& s);
nlohmann::json to_json(const MonitorInfo& m);
std::string dump(const nlohmann::json& value);  // compact, invalid UTF-8 replaced

}  // namespace fw::modules
