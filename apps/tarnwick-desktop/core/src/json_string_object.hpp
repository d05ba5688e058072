#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace tarnwick::core {

// A key and its text value; a missing value leaves the key out (never written as null).
using JsonStringField = std::pair<std::string_view, std::optional<std::string_view>>;

enum class JsonLayout {
  compact,  // no white space between tokens
  pretty,   // "{\n", one "  \"key\": \"value\"" line per field, "}" without a final line break
};

// `text` as a JSON string: the escapes JSON requires, other characters as plain UTF-8.
std::string json_string(std::string_view text);

// A JSON object whose values are all strings, keys in the given order.
std::string write_json_string_object(const std::vector<JsonStringField>& fields, JsonLayout layout);

}  // namespace tarnwick::core
