#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <vector>

#include "tarnwick/base/error.hpp"

namespace tarnwick {

// Objects and arrays nested deeper than this are refused.
inline constexpr std::size_t json_max_depth = 128;

// Where a value of a parsed text ends: the offset just past its last byte. For an object member
// also its key and where the key ends. Members and elements are in the order of the text; a name
// given twice has a span for each member, while the value holds the first member's value.
struct JsonSpan {
  std::size_t end = 0;
  std::string key;
  std::size_t key_end = 0;
  std::vector<JsonSpan> items;
};

// A parsed text together with where each of its values ends, for messages that point into it.
struct JsonDocument {
  nlohmann::json value;
  JsonSpan span;
};

// Parses exactly one JSON value; only space, tab, line feed and carriage return may surround it.
// Duplicate keys (at any depth), nesting deeper than json_max_depth and numbers beyond the range
// of a double are refused. Errors read "<problem> at line L column C" (invalid input).
Result<nlohmann::json> parse_json(std::string_view text);

// The same parse, also recording the spans of the values. Here a repeated member name is not
// refused: the record reader refuses it only where it names one of the record's fields.
Result<JsonDocument> parse_json_document(std::string_view text);

// A plain JSON value, read as a browser's JSON.parse reads it: a member name given twice takes
// the last value, in the place where the name first came, and members keep the text's order.
// Otherwise as parse_json: one value with JSON white space around it, nesting up to
// json_max_depth, the same messages. Records are read with parse_json_document instead.
Result<nlohmann::ordered_json> parse_plain_json(std::string_view text);

// "<message> at line L column C" for the position just past `offset` bytes of `text`; columns
// count bytes from 1, and the position before any byte of a line is column 0.
std::string json_error_text(std::string_view text, std::string_view message, std::size_t offset);

}  // namespace tarnwick
