// The strict JSON parser: the entry points agree, an accepted text written out again parses to
// the same value, and a refusal points at a place inside the text.

#include <algorithm>
#include <cstdio>
#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/base/json_parse.hpp"

using tarnwick::fuzz::check;

namespace {

// "<problem> at line L column C" with L within the text's lines.
bool locates_inside(std::string_view message, std::string_view text) {
  const auto at = message.rfind(" at line ");
  if (at == message.npos || at == 0) return false;
  unsigned long line = 0;
  unsigned long column = 0;
  if (std::sscanf(std::string(message.substr(at)).c_str(), " at line %lu column %lu", &line,
                  &column) != 2) {
    return false;
  }
  const auto lines = 1 + static_cast<unsigned long>(std::ranges::count(text, '\n'));
  return line >= 1 && line <= lines && column <= text.size();
}

// Every span lies inside the text, and a member's key ends before its value does.
bool spans_inside(const tarnwick::JsonSpan& span, std::size_t size) {
  if (span.end > size || span.key_end > span.end) return false;
  return std::ranges::all_of(span.items,
                             [size](const auto& item) { return spans_inside(item, size); });
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::string_view text = tarnwick::fuzz::as_text(data, size);
  const auto value = tarnwick::parse_json(text);
  const auto document = tarnwick::parse_json_document(text);
  const auto plain = tarnwick::parse_plain_json(text);
  check(plain.has_value() == document.has_value(),
        "parse_plain_json accepts what parse_json_document accepts");
  if (plain) {
    // Written out, a plain value reads back the same, its members in the same order.
    const std::string plain_written = plain->dump();
    const auto plain_again = tarnwick::parse_plain_json(plain_written);
    check(plain_again.has_value() && plain_again->dump() == plain_written,
          "a written plain value reads back the same");
  }

  if (!document) {
    check(!value, "parse_json accepts only what parse_json_document accepts");
    check(plain.error().text() == document.error().text(), "both refuse with the same text");
    check(locates_inside(document.error().text(), text), "error locates a place in the text");
    return 0;
  }
  check(spans_inside(document->span, text.size()), "spans lie inside the text");
  if (!value) {
    // Only a repeated member name separates the two.
    check(value.error().text().starts_with("duplicate field `"), "only repeats are refused");
    check(locates_inside(value.error().text(), text), "error locates a place in the text");
    return 0;
  }
  check(*value == document->value, "both parses give the same value");
  check(nlohmann::json(*plain) == *value, "without repeats the plain value is the same value");

  // Parsed strings are valid UTF-8, so the strict dump cannot throw.
  const std::string written = value->dump();
  const auto again = tarnwick::parse_json(written);
  check(again.has_value(), "written JSON parses again");
  check(*again == *value, "written JSON reads back the same value");
  check(again->dump() == written, "the second writing equals the first");
  return 0;
}
