#pragma once

// Reading records from JSON. A record type describes itself once, next to its definition:
//
//   constexpr auto json_schema(std::type_identity<JobStatus>) {
//     using namespace tarnwick::json;
//     return record<JobStatus>("JobStatus", required("stage_index", &JobStatus::stage_index), ...);
//   }
//   constexpr auto json_schema(std::type_identity<NodeState>) {
//     return tarnwick::json::variants<NodeState>(node_state_names);
//   }
//
// and is read with read_json_text<JobStatus>(text) or read_json_value<JobStatus>(value). Fields
// are std::string, std::uint32_t, std::uint64_t, float, std::optional of those, or another type
// with a json_schema (found by argument-dependent lookup).

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <nlohmann/json.hpp>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

#include "tarnwick/base/error.hpp"
#include "tarnwick/base/json_parse.hpp"

namespace tarnwick {
namespace json {

// How a field may be left out.
enum class Presence {
  required,   // always needed
  optional,   // a std::optional: a missing key means absent; the array form still needs it
  defaulted,  // missing key or missing trailing array value keeps the record's default
};

template <class Record, class Member>
struct Field {
  std::string_view name;
  Member Record::*member;
  Presence presence;
};

template <class Record, class Member>
constexpr Field<Record, Member> required(std::string_view name, Member Record::*member) {
  return {name, member, Presence::required};
}

template <class Record, class Member>
constexpr Field<Record, std::optional<Member>> optional(std::string_view name,
                                                        std::optional<Member> Record::*member) {
  return {name, member, Presence::optional};
}

template <class Record, class Member>
constexpr Field<Record, Member> defaulted(std::string_view name, Member Record::*member) {
  return {name, member, Presence::defaulted};
}

// A record read from an object with these keys, or from an array of its values in this order.
template <class Record, class... Fields>
struct RecordSchema {
  std::string_view name;  // shown as "struct <name>"
  std::tuple<Fields...> fields;
};

template <class Record, class... Fields>
constexpr RecordSchema<Record, Fields...> record(std::string_view name, Fields... fields) {
  return {name, std::tuple<Fields...>(fields...)};
}

// An enumeration written as one of these names (value i has name i), or as an object with that
// name as its only key and null as its value.
template <class Enum, std::size_t N>
struct VariantSchema {
  std::array<std::string_view, N> names;
};

template <class Enum, std::size_t N>
constexpr VariantSchema<Enum, N> variants(const std::array<std::string_view, N>& names) {
  return {names};
}

// Why a value could not be read, and where in the text it ends when that is known.
struct ReadError {
  std::string message;
  std::optional<std::size_t> offset;
};

template <class T>
using ReadResult = std::expected<T, ReadError>;

// A value to read, with its span when it came from a text.
struct Cursor {
  const nlohmann::json& value;
  const JsonSpan* span;

  std::optional<std::size_t> end() const { return span ? std::optional(span->end) : std::nullopt; }
  ReadError error(std::string message) const { return {std::move(message), end()}; }
  // An object's members as the text gives them, a repeated name counted each time.
  std::size_t member_count() const { return span ? span->items.size() : value.size(); }
  // "invalid type: <what the value is>, expected <expected>" at this value.
  ReadError invalid_type(std::string_view expected) const;
  // "invalid value: <what the value is>, expected <expected>" at this value.
  ReadError invalid_value(std::string_view expected) const;
  Cursor element(std::size_t index) const {
    return {value[index], span ? &span->items[index] : nullptr};
  }
};

ReadResult<std::string> read_string(const Cursor& at);
ReadResult<std::uint32_t> read_u32(const Cursor& at);
ReadResult<std::uint64_t> read_u64(const Cursor& at);
// Any number, rounded to the nearest float; beyond the float range it becomes infinity.
ReadResult<float> read_f32(const Cursor& at);
// The index of the variant name that the value holds.
ReadResult<std::size_t> read_variant(std::span<const std::string_view> names, const Cursor& at);

// Calls visit(key, member, key_end) for each member of an object, in the text's order when known;
// stops at the first error that visit returns.
template <class Visit>
std::optional<ReadError> for_each_member(const Cursor& at, Visit visit) {
  if (at.span) {
    for (const JsonSpan& member : at.span->items) {
      if (auto failure = visit(member.key, Cursor{at.value.find(member.key).value(), &member},
                               std::optional(member.key_end))) {
        return failure;
      }
    }
    return std::nullopt;
  }
  for (const auto& [key, value] : at.value.items()) {
    if (auto failure = visit(key, Cursor{value, nullptr}, std::optional<std::size_t>())) {
      return failure;
    }
  }
  return std::nullopt;
}

template <class T>
struct is_optional : std::false_type {};
template <class T>
struct is_optional<std::optional<T>> : std::true_type {};

template <class T>
ReadResult<T> read_value(const Cursor& at);

template <class Enum, std::size_t N>
ReadResult<Enum> read_with_schema(const VariantSchema<Enum, N>& schema, const Cursor& at) {
  auto index = read_variant(schema.names, at);
  if (!index) return std::unexpected(std::move(index).error());
  return static_cast<Enum>(*index);
}

template <class Record, class Member>
std::optional<ReadError> read_field(const Field<Record, Member>& field, Record& record,
                                    const Cursor& at) {
  auto value = read_value<Member>(at);
  if (!value) return std::move(value).error();
  record.*field.member = std::move(*value);
  return std::nullopt;
}

template <class Record, class... Fields>
ReadResult<Record> read_record_object(const RecordSchema<Record, Fields...>& schema,
                                      const Cursor& at) {
  constexpr std::size_t count = sizeof...(Fields);
  Record record{};
  std::array<bool, count> seen{};
  auto failure = for_each_member(
      at, [&](std::string_view key, const Cursor& member, std::optional<std::size_t> key_end) {
        std::optional<ReadError> field_failure;
        [&]<std::size_t... I>(std::index_sequence<I...>) {
          // The first field with this name reads the value; unknown keys are skipped, however
          // often they repeat.
          (void)((std::get<I>(schema.fields).name == key &&
                  (field_failure =
                       seen[I] ? ReadError{"duplicate field `" + std::string(key) + "`", key_end}
                               : read_field(std::get<I>(schema.fields), record, member),
                   seen[I] = true, true)) ||
                 ...);
        }
        (std::index_sequence_for<Fields...>{});
        return field_failure;
      });
  if (failure) return std::unexpected(std::move(*failure));
  std::optional<ReadError> missing;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)((!seen[I] && std::get<I>(schema.fields).presence == Presence::required &&
            (missing =
                 at.error("missing field `" + std::string(std::get<I>(schema.fields).name) + "`"),
             true)) ||
           ...);
  }
  (std::index_sequence_for<Fields...>{});
  if (missing) return std::unexpected(std::move(*missing));
  return record;
}

template <class Record, class... Fields>
ReadResult<Record> read_record_array(const RecordSchema<Record, Fields...>& schema,
                                     const Cursor& at) {
  constexpr std::size_t count = sizeof...(Fields);
  const std::size_t length = at.value.size();
  Record record{};
  std::optional<ReadError> failure;
  [&]<std::size_t... I>(std::index_sequence<I...>) {
    (void)(([&] {
             const auto& field = std::get<I>(schema.fields);
             if (I < length) {
               failure = read_field(field, record, at.element(I));
             } else if (field.presence != Presence::defaulted) {
               failure = at.error("invalid length " + std::to_string(length) +
                                  ", expected struct " + std::string(schema.name) + " with " +
                                  std::to_string(count) + " elements");
             }
             return failure.has_value();
           }()) ||
           ...);
  }
  (std::index_sequence_for<Fields...>{});
  if (failure) return std::unexpected(std::move(*failure));
  if (length > count) {
    return std::unexpected(at.error("invalid length " + std::to_string(length) +
                                    ", expected fewer elements in array"));
  }
  return record;
}

template <class Record, class... Fields>
ReadResult<Record> read_with_schema(const RecordSchema<Record, Fields...>& schema,
                                    const Cursor& at) {
  if (at.value.is_object()) return read_record_object(schema, at);
  if (at.value.is_array()) return read_record_array(schema, at);
  return std::unexpected(at.invalid_type("struct " + std::string(schema.name)));
}

template <class T>
ReadResult<T> read_value(const Cursor& at) {
  if constexpr (is_optional<T>::value) {
    if (at.value.is_null()) return T();
    auto value = read_value<typename T::value_type>(at);
    if (!value) return std::unexpected(std::move(value).error());
    return T(std::move(*value));
  } else if constexpr (std::is_same_v<T, std::string>) {
    return read_string(at);
  } else if constexpr (std::is_same_v<T, std::uint32_t>) {
    return read_u32(at);
  } else if constexpr (std::is_same_v<T, std::uint64_t>) {
    return read_u64(at);
  } else if constexpr (std::is_same_v<T, float>) {
    return read_f32(at);
  } else {
    return read_with_schema(json_schema(std::type_identity<T>()), at);
  }
}

// Turns a reading failure into the error the caller sees, located in `text` when it has a place.
Error read_error(std::string_view text, const ReadError& failure);

}  // namespace json

// Parses `text` strictly (see parse_json) and reads one T from it.
template <class T>
Result<T> read_json_text(std::string_view text) {
  auto document = parse_json_document(text);
  if (!document) return std::unexpected(std::move(document).error());
  auto value = json::read_value<T>(json::Cursor{document->value, &document->span});
  if (!value) return std::unexpected(json::read_error(text, value.error()));
  return std::move(*value);
}

// Reads one T from an already parsed value; messages then carry no line and column.
template <class T>
Result<T> read_json_value(const nlohmann::json& value) {
  auto read = json::read_value<T>(json::Cursor{value, nullptr});
  if (!read) return std::unexpected(json::read_error({}, read.error()));
  return std::move(*read);
}

}  // namespace tarnwick
