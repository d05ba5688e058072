/*
 * Defines sample types whose json_schema functions, chosen by a std::type_identity parameter,
 * describe how to read them. Enums are variants with a name table, and structs are records of
 * required, optional and defaulted fields. The tests read these types with read_json_text, which
 * names the place of an error, and read_json_value, which reads a parsed nlohmann::json and gives
 * errors without places. A record reads from an object by key or from an array by field order. A
 * variant reads from its name string or from a one-key object whose value is null.
 */
#include "tarnwick/base/json_reader.hpp"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <optional>

namespace sample {

// The names in mode_names follow the order of the enumerators.
enum class Mode { fast, slow, paused };
inline constexpr std::array<std::string_view, 3> mode_names = {"fast", "slow", "paused"};
constexpr auto json_schema(std::type_identity<Mode>) {
  return tarnwick::json::variants<Mode>(mode_names);
}

// With two names, the refusal reads "expected `left` or `right`". Mode's three names give
// "expected one of ...".
enum class Side { left, right };
constexpr auto json_schema(std::type_identity<Side>) {
  return tarnwick::json::variants<Side>(std::array<std::string_view, 2>{"left", "right"});
}

// As an array, Inner needs all three positions even though spread is optional: [1,2] is refused as
// "expected struct Inner with 3 elements".
struct Inner {
  std::uint32_t count = 0;
  float ratio = 0;
  std::optional<float> spread;
};
// The name passed to record ("Inner") is the one error messages use, as in "expected struct
// Inner".
constexpr auto json_schema(std::type_identity<Inner>) {
  using namespace tarnwick::json;
  return record<Inner>("Inner", required("count", &Inner::count), required("ratio", &Inner::ratio),
                       optional("spread", &Inner::spread));
}

// Every field is defaulted, so a missing key keeps the member initialiser: mode slow, side left.
// "[]" reads as all defaults.
struct Outer {
  Mode mode = Mode::slow;
  std::string label;
  std::uint64_t total = 0;
  std::optional<Inner> inner;
  Side side = Side::left;
};
constexpr auto json_schema(std::type_identity<Outer>) {
  using namespace tarnwick::json;
  return record<Outer>("Outer", defaulted("mode", &Outer::mode), defaulted("label", &Outer::label),
                       defaulted("total", &Outer::total), defaulted("inner", &Outer::inner),
                       defaulted("side", &Outer::side));
}

}  // namespace sample

namespace tarnwick {
namespace {

using sample::Inner;
using sample::Mode;
using sample::Outer;
using sample::Side;

// The unknown key "other" is skipped whatever its nested shape. The escaped quote in label is
// decoded.
TEST(ReadJsonText, FillsDefaultsAndSkipsUnknownKeys) {
  const auto outer =
      read_json_text<Outer>(R"({"label":"a\"b","other":{"deep":[1,{"x":null}]},"total":7})");
  ASSERT_TRUE(outer) << outer.error().text();
  EXPECT_EQ(outer->mode, Mode::slow);
  EXPECT_EQ(outer->label, "a\"b");
  EXPECT_EQ(outer->total, 7u);
  EXPECT_FALSE(outer->inner);
}

// Shows both variant forms, the object {"paused":null} and the string "right". 4294967295 is the
// largest u32 and is accepted, and the integer 12 is accepted for a float field.
TEST(ReadJsonText, ReadsNestedRecordsAndVariantForms) {
  const auto outer = read_json_text<Outer>(
      R"({"mode":{"paused":null},"inner":{"ratio":12,"count":4294967295},"side":"right"})");
  ASSERT_TRUE(outer) << outer.error().text();
  EXPECT_EQ(outer->mode, Mode::paused);
  EXPECT_EQ(outer->side, Side::right);
  ASSERT_TRUE(outer->inner);
  EXPECT_EQ(outer->inner->count, 4294967295u);
  EXPECT_EQ(outer->inner->ratio, 12.0f);
  EXPECT_FALSE(outer->inner->spread);
}

// Array positions follow the schema's field order: mode, label, total, inner, side. The array
// stops before side, so side keeps its default.
TEST(ReadJsonText, ReadsArrayForms) {
  const auto outer = read_json_text<Outer>(R"(["fast","x",3,[1,0.5,null]])");
  ASSERT_TRUE(outer) << outer.error().text();
  EXPECT_EQ(outer->mode, Mode::fast);
  EXPECT_EQ(outer->total, 3u);
  ASSERT_TRUE(outer->inner);
  EXPECT_EQ(outer->inner->ratio, 0.5f);
  EXPECT_FALSE(outer->inner->spread);
  EXPECT_EQ(outer->side, Side::left);
  const auto empty = read_json_text<Outer>("[]");
  ASSERT_TRUE(empty) << empty.error().text();
  EXPECT_EQ(empty->mode, Mode::slow);
}

// 3.4028236e38 is past the halfway point above the largest float and becomes infinity, while
// 3.4028235e38 rounds down to the maximum. 16777217 is 2^24 + 1, exactly between two floats, and
// rounds to the even one, 16777216.
TEST(ReadJsonText, RoundsFloatsToTheNearestFloat) {
  // The largest float is 3.40282347e38; from half an ulp above it (3.40282357e38) on, infinity.
  const auto inner = read_json_text<Inner>(R"([0, 3.4028236e38, 3.4028235e38])");
  ASSERT_TRUE(inner) << inner.error().text();
  EXPECT_EQ(inner->ratio, std::numeric_limits<float>::infinity());
  EXPECT_EQ(inner->spread, std::numeric_limits<float>::max());
  const auto negative = read_json_text<Inner>(R"([0, -1e39, 16777217])");
  ASSERT_TRUE(negative) << negative.error().text();
  EXPECT_EQ(negative->ratio, -std::numeric_limits<float>::infinity());
  EXPECT_EQ(negative->spread, 16777216.0f);
}

struct Refused {
  std::string text;
  std::string error;
  friend void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.text; }
};

class ReadJsonTextRefuses : public testing::TestWithParam<Refused> {};

// Every refusal must have kind invalid_input and exactly the expected text.
TEST_P(ReadJsonTextRefuses, WithTheProblemAndItsPlace) {
  const auto outer = read_json_text<Outer>(GetParam().text);
  ASSERT_FALSE(outer) << GetParam().text;
  EXPECT_EQ(outer.error().text(), GetParam().error);
  EXPECT_EQ(outer.error().kind(), ErrorKind::invalid_input);
}

// Integers out of range give "invalid value", while strings, floats and other shapes give "invalid
// type". 2^64 does not fit a u64, so it is read as a float and shown as 18446744073709552000.0.
// The column points at the last byte of the offending value or at the closing bracket of a record.
// In `{"inner":{"count":1}}` column 20 is the inner '}' where ratio is found missing.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJsonTextRefuses,
    testing::Values(
        Refused{R"({"total":"8"})",
                R"(invalid type: string "8", expected u64 at line 1 column 12)"},
        Refused{R"({"total":-1})", "invalid value: integer `-1`, expected u64 at line 1 column 11"},
        Refused{R"({"total":-0})",
                "invalid type: floating point `-0.0`, expected u64 at line 1 column 11"},
        Refused{R"({"total":8.0})",
                "invalid type: floating point `8.0`, expected u64 at line 1 column 12"},
        Refused{R"({"total":1.5e20})",
                "invalid type: floating point `150000000000000000000.0`, expected u64 at line 1 "
                "column 15"},
        Refused{R"({"total":18446744073709551616})",
                "invalid type: floating point `18446744073709552000.0`, expected u64 at line 1 "
                "column 29"},
        Refused{R"({"label":null})", "invalid type: null, expected a string at line 1 column 13"},
        Refused{R"({"label":[1]})",
                "invalid type: sequence, expected a string at line 1 column 12"},
        Refused{R"({"mode":"Fast"})",
                "unknown variant `Fast`, expected one of `fast`, `slow`, `paused` at line 1 "
                "column 14"},
        Refused{R"({"side":"up"})",
                "unknown variant `up`, expected `left` or `right` at line 1 column 12"},
        Refused{R"({"side":{"up":null}})",
                "unknown variant `up`, expected `left` or `right` at line 1 column 13"},
        Refused{R"({"side":{"left":1}})",
                "invalid type: integer `1`, expected unit at line 1 column 17"},
        Refused{R"({"side":{"left":null,"right":null}})",
                "invalid value: map, expected map with a single key at line 1 column 34"},
        Refused{R"({"side":null})",
                "invalid type: null, expected variant identifier at line 1 column 12"},
        Refused{R"({"inner":{"count":1}})", "missing field `ratio` at line 1 column 20"},
        Refused{R"({"inner":{"count":4294967296,"ratio":1}})",
                "invalid value: integer `4294967296`, expected u32 at line 1 column 28"},
        Refused{R"({"inner":{"count":1,"ratio":"x"}})",
                R"(invalid type: string "x", expected f32 at line 1 column 31)"},
        Refused{R"({"inner":true})",
                "invalid type: boolean `true`, expected struct Inner at line 1 column 13"},
        Refused{R"({"inner":[1,2]})",
                "invalid length 2, expected struct Inner with 3 elements at line 1 column 14"},
        Refused{R"({"inner":[1,2,3,4]})",
                "invalid length 4, expected fewer elements in array at line 1 column 18"},
        Refused{R"(["fast","",0,null,"left",0])",
                "invalid length 6, expected fewer elements in array at line 1 column 27"},
        Refused{R"("x")", R"(invalid type: string "x", expected struct Outer at line 1 column 3)"},
        Refused{"{\n\"label\":\"a\",\n\"label\":\"b\"}",
                "duplicate field `label` at line 3 column 7"},
        Refused{R"({} x)", "trailing characters at line 1 column 4"}));

// An error of nullopt means the text must read and give total 3.
struct RepeatedName {
  std::string text;
  std::optional<std::string> error;  // none: the record reads
  friend void PrintTo(const RepeatedName& c, std::ostream* out) { *out << c.text; }
};

class ReadJsonTextRepeatedName : public testing::TestWithParam<RepeatedName> {};

// A name given twice is refused only where it names a field of the record being read.
TEST_P(ReadJsonTextRepeatedName, IsRefusedOnlyForTheRecordsOwnFields) {
  const auto outer = read_json_text<Outer>(GetParam().text);
  if (!GetParam().error) {
    ASSERT_TRUE(outer) << outer.error().text();
    EXPECT_EQ(outer->total, 3u);
    return;
  }
  ASSERT_FALSE(outer);
  EXPECT_EQ(outer.error().text(), *GetParam().error);
}

// A repeat is allowed when the name is not a field of the record being read. That covers "x" in
// Outer, "z" in Inner, and anything inside skipped values.
INSTANTIATE_TEST_SUITE_P(
    Cases, ReadJsonTextRepeatedName,
    testing::Values(
        RepeatedName{R"({"total":3,"total":3})", "duplicate field `total` at line 1 column 18"},
        RepeatedName{R"({"total":3,"inner":{"count":1,"ratio":1,"count":1}})",
                     "duplicate field `count` at line 1 column 47"},
        RepeatedName{R"({"x":{"a":1,"a":2},"total":3})", std::nullopt},
        RepeatedName{R"({"x":[{"a":{"b":[{"c":1,"c":{"c":0,"c":0}}]}}],"total":3})", std::nullopt},
        RepeatedName{R"({"x":1,"total":3,"x":[2]})", std::nullopt},
        RepeatedName{R"({"total":3,"inner":{"count":1,"ratio":1,"z":{},"z":{"y":1,"y":1}}})",
                     std::nullopt}));

// Without text to point into, the messages end with no "at line ... column" place.
TEST(ReadJsonValue, ReadsParsedValuesWithoutPlaces) {
  const auto outer = read_json_value<Outer>(nlohmann::json{{"total", 5}, {"label", "x"}});
  ASSERT_TRUE(outer) << outer.error().text();
  EXPECT_EQ(outer->total, 5u);
  EXPECT_EQ(outer->label, "x");
  const auto refused = read_json_value<Outer>(nlohmann::json{{"total", -5}});
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error().text(), "invalid value: integer `-5`, expected u64");
  const auto missing = read_json_value<Inner>(nlohmann::json::object({{"count", 1}}));
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().text(), "missing field `ratio`");
}

}  // namespace
}  // namespace tarnwick
