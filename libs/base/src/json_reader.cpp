/*
 * Turns parsed JSON values into checked strings, unsigned integers, floats and enum variant
 * indices, and builds serde-style error messages when a value does not fit. Each reader takes a
 * Cursor and returns either the value or a ReadError. Type mismatches go through invalid_type, and
 * values of the right type but out of range go through invalid_value. Both describe the offending
 * value with describe(), which uses plain_float_text for floats and debug_quoted for strings.
 * read_error then turns a ReadError into an Error, with the input text placed around its offset
 * when there is one.
 */
#include "tarnwick/base/json_reader.hpp"

#include <fmt/format.h>

#include <charconv>
#include <cmath>
#include <limits>

namespace tarnwick::json {
namespace {

// A double as plain decimal digits, the shortest that read back the same, with ".0" when it has
// no fraction: 1e39 is "1000000000000000000000000000000000000000.0".
std::string plain_float_text(double value) {
  // NaN and infinities have no digits or exponent to rearrange, so they get fixed words.
  if (std::isnan(value)) return "NaN";
  if (std::isinf(value)) return value > 0 ? "inf" : "-inf";
  char buffer[64];
  const auto written =
      std::to_chars(buffer, buffer + sizeof buffer, value, std::chars_format::scientific);
  const std::string_view scientific(buffer, written.ptr);
  const auto e = scientific.find('e');
  int exponent = 0;
  // from_chars takes a leading '-' but not a '+', so the '+' is stepped over. "1.5e-03" reads as
  // -3 and "1e+39" as 39.
  std::from_chars(scientific.data() + e + 1 + (scientific[e + 1] == '+'), scientific.end(),
                  exponent);
  std::string text;
  std::string digits;
  // Only the mantissa before 'e' is scanned: its sign goes straight to the output, and its digits
  // are collected without the point.
  for (const char c : scientific.substr(0, e)) {
    if (c == '-') {
      text += c;
    } else if (c != '.') {
      digits += c;
    }
  }
  const int point = exponent + 1;  // digits before the decimal point
  // For 1.5e-3, digits is "15" and point is -2, giving "0." then two zeros then "15", which is
  // "0.0015".
  if (point <= 0) {
    text += "0." + std::string(static_cast<std::size_t>(-point), '0') + digits;
  } else if (static_cast<std::size_t>(point) >= digits.size()) {
    // The point lies at or past the last digit, so zeros are padded and ".0" is added. 1e2 gives
    // "1", then "00", then ".0".
    text += digits + std::string(static_cast<std::size_t>(point) - digits.size(), '0') + ".0";
  } else {
    // For 1.2345e+02, point is 3, which splits "12345" into "123.45".
    text += digits.substr(0, static_cast<std::size_t>(point)) + "." +
            digits.substr(static_cast<std::size_t>(point));
  }
  return text;
}

// A string as it is quoted in messages: escapes for quotes, backslashes and control characters.
std::string debug_quoted(std::string_view text) {
  std::string out = "\"";
  for (const char c : text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      case '\0':
        out += "\\0";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7f) {
          out += fmt::format("\\u{{{:x}}}", static_cast<unsigned char>(c));
        } else {
          out += c;
        }
    }
  }
  return out + "\"";
}

// What a value is, as named in invalid-type and invalid-value messages.
std::string describe(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return fmt::format("boolean `{}`", value.get<bool>());
    case nlohmann::json::value_t::number_integer:
      return fmt::format("integer `{}`", value.get<std::int64_t>());
    case nlohmann::json::value_t::number_unsigned:
      return fmt::format("integer `{}`", value.get<std::uint64_t>());
    case nlohmann::json::value_t::number_float:
      return fmt::format("floating point `{}`", plain_float_text(value.get<double>()));
    case nlohmann::json::value_t::string:
      return "string " + debug_quoted(value.get_ref<const std::string&>());
    case nlohmann::json::value_t::array:
      return "sequence";
    case nlohmann::json::value_t::object:
      return "map";
    // Binary and discarded values fall through to the "bytes" name.
    case nlohmann::json::value_t::binary:
    case nlohmann::json::value_t::discarded:
      break;
  }
  return "bytes";
}

// The accepted names as a phrase. {"a", "b", "c"} gives "expected one of `a`, `b`, `c`"; one or
// two names get shorter forms.
std::string expected_variants(std::span<const std::string_view> names) {
  if (names.empty()) return "there are no variants";
  if (names.size() == 1) return fmt::format("expected `{}`", names[0]);
  if (names.size() == 2) return fmt::format("expected `{}` or `{}`", names[0], names[1]);
  std::string text = "expected one of ";
  for (std::size_t i = 0; i < names.size(); ++i) {
    text += fmt::format("{}`{}`", i == 0 ? "" : ", ", names[i]);
  }
  return text;
}

// Position of `name` in `names`, matched exactly; the first match wins if a name repeats. A miss
// becomes an error at `offset` that lists every accepted name.
ReadResult<std::size_t> variant_index(std::span<const std::string_view> names,
                                      std::string_view name, std::optional<std::size_t> offset) {
  for (std::size_t i = 0; i < names.size(); ++i) {
    if (names[i] == name) return i;
  }
  return std::unexpected(
      ReadError{fmt::format("unknown variant `{}`, {}", name, expected_variants(names)), offset});
}

// An integer in [0, max]; `expected` names the type in messages.
ReadResult<std::uint64_t> read_unsigned(const Cursor& at, std::uint64_t max,
                                        std::string_view expected) {
  if (at.value.is_number_unsigned()) {
    const auto value = at.value.get<std::uint64_t>();
    if (value <= max) return value;
    // An integer above `max` has the right type but the wrong range, so it is an invalid value
    // rather than an invalid type.
    return std::unexpected(at.invalid_value(expected));
  }
  if (at.value.is_number_integer()) {
    // A signed integer that is not negative comes from values built in code, not from a parse.
    const auto value = at.value.get<std::int64_t>();
    if (value >= 0 && static_cast<std::uint64_t>(value) <= max) {
      return static_cast<std::uint64_t>(value);
    }
    return std::unexpected(at.invalid_value(expected));
  }
  // Floats, strings and every other non-integer are rejected as the wrong type.
  return std::unexpected(at.invalid_type(expected));
}

// Round to nearest, ties to even, as the hardware does; the cast alone is undefined beyond the
// float range, where the result is the largest float or, from half an ulp above it, infinity.
float nearest_float(double value) {
  constexpr double max = std::numeric_limits<float>::max();
  constexpr double overflow = max + 0x1p103;  // half an ulp above the largest float
  // NaN and in-range values take the plain cast. Only magnitudes beyond the largest float need
  // saturating.
  if (std::isnan(value) || std::abs(value) <= max) return static_cast<float>(value);
  // The largest float has an odd mantissa, so an exact tie at `overflow` rounds to even, which is
  // infinity; that is why the test is >=.
  const float limit = std::abs(value) >= overflow ? std::numeric_limits<float>::infinity()
                                                  : std::numeric_limits<float>::max();
  return value < 0 ? -limit : limit;
}

}  // namespace

ReadError Cursor::invalid_type(std::string_view expected) const {
  // For example: invalid type: string "x", expected u32.
  return error(fmt::format("invalid type: {}, expected {}", describe(value), expected));
}

ReadError Cursor::invalid_value(std::string_view expected) const {
  return error(fmt::format("invalid value: {}, expected {}", describe(value), expected));
}

ReadResult<std::string> read_string(const Cursor& at) {
  if (at.value.is_string()) return at.value.get<std::string>();
  return std::unexpected(at.invalid_type("a string"));
}

// The range check against the u32 maximum makes the narrowing cast below lossless.
ReadResult<std::uint32_t> read_u32(const Cursor& at) {
  auto value = read_unsigned(at, std::numeric_limits<std::uint32_t>::max(), "u32");
  // The error is passed on unchanged.
  if (!value) return std::unexpected(std::move(value).error());
  return static_cast<std::uint32_t>(*value);
}

// With the whole u64 range allowed, only negative signed integers and non-integers fail.
ReadResult<std::uint64_t> read_u64(const Cursor& at) {
  return read_unsigned(at, std::numeric_limits<std::uint64_t>::max(), "u64");
}

ReadResult<float> read_f32(const Cursor& at) {
  // Integers convert straight to float: going through double could round twice.
  if (at.value.is_number_unsigned()) return static_cast<float>(at.value.get<std::uint64_t>());
  if (at.value.is_number_integer()) return static_cast<float>(at.value.get<std::int64_t>());
  // Doubles go through nearest_float so that values past the float range saturate instead of
  // hitting an undefined cast.
  if (at.value.is_number_float()) return nearest_float(at.value.get<double>());
  return std::unexpected(at.invalid_type("f32"));
}

// Accepts a variant written as a bare string "name", or as a one-key map {"name": null} whose
// value must be null.
ReadResult<std::size_t> read_variant(std::span<const std::string_view> names, const Cursor& at) {
  if (at.value.is_string()) {
    return variant_index(names, at.value.get_ref<const std::string&>(), at.end());
  }
  if (!at.value.is_object()) return std::unexpected(at.invalid_type("variant identifier"));
  // An empty map or a map with several keys cannot name a single variant.
  if (at.member_count() != 1) return std::unexpected(at.invalid_value("map with a single key"));
  // The value 0 is only a placeholder: the single member overwrites it.
  ReadResult<std::size_t> index = 0;
  for_each_member(at,
                  [&](std::string_view key, const Cursor& member,
                      std::optional<std::size_t> key_end) -> std::optional<ReadError> {
                    // A bad key is reported at `key_end`, while a non-null value is reported at
                    // the member itself as expecting a unit.
                    index = variant_index(names, key, key_end);
                    if (index && !member.value.is_null())
                      index = std::unexpected(member.invalid_type("unit"));
                    return std::nullopt;
                  });
  return index;
}

Error read_error(std::string_view text, const ReadError& failure) {
  // Without an offset, the message stays bare. With one, json_error_text places it against `text`
  // at that offset.
  if (!failure.offset) return Error::invalid_input(failure.message);
  return Error::invalid_input(json_error_text(text, failure.message, *failure.offset));
}

}  // namespace tarnwick::json
