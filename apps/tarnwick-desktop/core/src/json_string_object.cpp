#include "json_string_object.hpp"

#include <nlohmann/json.hpp>

namespace tarnwick::core {

// Invalid UTF-8 cannot reach here through a JSON reader; should it anyway, it becomes U+FFFD
// instead of throwing.
std::string json_string(std::string_view text) {
  return nlohmann::json(text).dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

std::string write_json_string_object(const std::vector<JsonStringField>& fields,
                                     JsonLayout layout) {
  const bool pretty = layout == JsonLayout::pretty;
  std::string text = pretty ? "{\n" : "{";
  bool first = true;
  for (const auto& [key, value] : fields) {
    if (!value) continue;
    if (!first) text += pretty ? ",\n" : ",";
    first = false;
    if (pretty) text += "  ";
    text += json_string(key);
    text += pretty ? ": " : ":";
    text += json_string(*value);
  }
  if (pretty) text += "\n";
  text += "}";
  return text;
}

}  // namespace tarnwick::core
