// The JSON value type used for saves, configuration and templates. Objects keep their keys in
// insertion order, so records are written with their fields in declared order.
#pragma once

#include <nlohmann/json.hpp>

namespace engine {
using Json = nlohmann::ordered_json;
using JsonError = nlohmann::json::exception;

// Compact text: no indentation, no line breaks.
inline std::string ToCompactText(const Json& j) { return j.dump(-1, ' ', false, nlohmann::json::error_handler_t::strict); }
} // namespace engine
