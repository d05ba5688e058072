#pragma once

#include <nlohmann/json.hpp>
#include <optional>

namespace tarnwick::core::detail {

// An optional field as JSON: its value, or null when absent.
template <class T>
nlohmann::ordered_json value_or_null(const std::optional<T>& value) {
  return value ? nlohmann::ordered_json(*value) : nlohmann::ordered_json(nullptr);
}

// Compact text; a stray invalid UTF-8 byte is replaced rather than thrown about.
inline std::string dump_compact(const nlohmann::ordered_json& json) {
  return json.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace tarnwick::core::detail
