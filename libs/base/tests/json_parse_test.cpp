/*
 * Tests the JSON entry points. parse_json refuses repeated member names, and parse_plain_json
 * accepts them and keeps the members in text order. parse_json_document records where each value
 * and key ends, and json_error_text turns a byte offset into a line and column. Both parsers
 * refuse bad input with kind invalid_input and a message ending "at line L column C". The nesting
 * limit applies to both.
 */
#include "tarnwick/base/json_parse.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick {
namespace {

// Builds depth levels of arrays, for example nested(2) is "[[]]", so depth is the nesting level
// reached.
std::string nested(std::size_t depth) { return std::string(depth, '[') + std::string(depth, ']'); }

// Pairs an input with the exact error text it must give. PrintTo makes gtest show the input text
// when a case fails.
struct Refused {
  std::string text;
  std::string error;
  friend void PrintTo(const Refused& refused, std::ostream* out) { *out << refused.text; }
};

class ParseJsonRefuses : public testing::TestWithParam<Refused> {};

// Every case must fail under the strict parse with the exact text and kind. The plain parse must
// give the same failure except for duplicate-field cases, which it accepts.
TEST_P(ParseJsonRefuses, WithTheProblemAndItsPlace) {
  const auto parsed = parse_json(GetParam().text);
  ASSERT_FALSE(parsed) << GetParam().text;
  EXPECT_EQ(parsed.error().text(), GetParam().error);
  EXPECT_EQ(parsed.error().kind(), ErrorKind::invalid_input);
  // A plain value is refused alike, apart from repeated names.
  if (!GetParam().error.starts_with("duplicate field")) {
    const auto plain = parse_plain_json(GetParam().text);
    ASSERT_FALSE(plain) << GetParam().text;
    EXPECT_EQ(plain.error().text(), GetParam().error);
    EXPECT_EQ(plain.error().kind(), ErrorKind::invalid_input);
  }
}

INSTANTIATE_TEST_SUITE_P(
    Cases, ParseJsonRefuses,
    testing::Values(
        Refused{"", "EOF while parsing a value at line 1 column 0"},
        Refused{"  \n ", "EOF while parsing a value at line 2 column 1"},
        Refused{"{}  x", "trailing characters at line 1 column 5"},
        Refused{"{},", "trailing characters at line 1 column 3"},
        Refused{"{}{}", "trailing characters at line 1 column 3"},
        Refused{"12 x", "trailing characters at line 1 column 4"},
        Refused{"12x", "trailing characters at line 1 column 3"},
        // Characters that could continue a number but do not.
        Refused{"1-", "trailing characters at line 1 column 2"},
        Refused{"1+", "trailing characters at line 1 column 2"},
        Refused{"1.5.", "trailing characters at line 1 column 4"},
        Refused{"1e5E", "trailing characters at line 1 column 4"},
        Refused{"null\f", "trailing characters at line 1 column 5"},
        Refused{R"({"city": "a", "city": "b"})", "duplicate field `city` at line 1 column 20"},
        Refused{R"({"a":{"b":1,"b":2}})", "duplicate field `b` at line 1 column 15"},
        Refused{"[{\"x\":1},\n{\"y\":[],\"y\":{}}]", "duplicate field `y` at line 2 column 11"},
        Refused{nested(129), "recursion limit exceeded at line 1 column 129"},
        Refused{"\xEF\xBB\xBF{}", "expected value at line 1 column 1"},
        Refused{"\f{}", "expected value at line 1 column 1"},
        Refused{"1e400", "number out of range at line 1 column 5"},
        Refused{R"({"a" 1})", "expected `:` at line 1 column 6"},
        Refused{R"({"a":1)", "EOF while parsing an object at line 1 column 6"},
        Refused{"[1,2", "EOF while parsing a list at line 1 column 4"},
        Refused{R"(["abc)", "EOF while parsing a string at line 1 column 5"},
        Refused{R"({1:2})", "key must be a string at line 1 column 2"},
        Refused{"[1 2]", "expected `,` or `]` at line 1 column 4"},
        Refused{"[tru]", "expected value at line 1 column 5"},
        Refused{"\"a\nb\"",
                "control character (\\u0000-\\u001F) found while parsing a string at line 2 "
                "column 0"}));

// The white space around the value is only space, tab, CR and LF. Among the numbers, 1 comes out
// unsigned, -2 signed and 3.0 floating point, so each literal's form decides its kind.
TEST(ParseJson, AcceptsOneValueWithJsonWhiteSpaceAround) {
  const auto parsed = parse_json(" \t\r\n{\"a\": [1, -2, 3.0, \"x\", null, true]} \r\n");
  ASSERT_TRUE(parsed) << parsed.error().text();
  const nlohmann::json& items = (*parsed)["a"];
  EXPECT_TRUE(items[0].is_number_unsigned());
  EXPECT_TRUE(items[1].is_number_integer());
  EXPECT_TRUE(items[2].is_number_float());
  EXPECT_EQ(items[3], "x");
  EXPECT_TRUE(items[4].is_null());
  EXPECT_EQ(items[5], true);
}

// Members are written back in text order (zeta before alpha), not sorted. -0 is kept as a float
// and dumps as -0.0.
TEST(ParsePlainJson, KeepsMembersInTheOrderOfTheTextAndNumberKinds) {
  const auto parsed = parse_plain_json(R"({"zeta":1,"alpha":{"y":-2,"b":[3.5,{"k":-0,"a":"x"}]}})");
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_EQ(parsed->dump(), R"({"zeta":1,"alpha":{"y":-2,"b":[3.5,{"k":-0.0,"a":"x"}]}})");
  EXPECT_TRUE((*parsed)["zeta"].is_number_unsigned());
  EXPECT_TRUE((*parsed)["alpha"]["y"].is_number_integer());
}

// An enclosing object counts as one level. So `{"a":` plus nested(json_max_depth - 1) reaches
// exactly the limit, and one more array goes past it.
TEST(ParseJson, AcceptsNestingUpToTheLimit) {
  const auto parsed = parse_json(nested(json_max_depth));
  ASSERT_TRUE(parsed) << parsed.error().text();
  EXPECT_TRUE(parsed->is_array());
  EXPECT_TRUE(parse_json(R"({"a":)" + nested(json_max_depth - 1) + "}"));
  EXPECT_FALSE(parse_json(R"({"a":)" + nested(json_max_depth) + "}"));
}

// A repeated name keeps its last value at the place where the name first appeared. In the second
// case "zeta" stays first but holds [4], and the later "zeta" disappears.
TEST(ParsePlainJson, TheLastOfARepeatedNameWinsWhereTheNameFirstCame) {
  const struct {
    std::string text, written;
  } cases[] = {
      {R"({"a":1,"a":2})", R"({"a":2})"},
      {R"({"zeta":1,"alpha":{"y":2,"b":3},"zeta":[4]})", R"({"zeta":[4],"alpha":{"y":2,"b":3}})"},
      {R"([{"x":{"deep":[1]},"m":0,"x":"flat"}, {"x":1}])", R"([{"x":"flat","m":0},{"x":1}])"},
      {R"({"ip":"1.2.3.4","ip":"1.2.3.4","city":"Rome"})", R"({"ip":"1.2.3.4","city":"Rome"})"},
  };
  for (const auto& c : cases) {
    const auto parsed = parse_plain_json(c.text);
    ASSERT_TRUE(parsed) << c.text << ": " << parsed.error().text();
    EXPECT_EQ(parsed->dump(), c.written) << c.text;
    // Records still refuse repeats: the strict parse does.
    EXPECT_FALSE(parse_json(c.text)) << c.text;
  }
}

// Column 133 is the five bytes of `{"a":` plus 128 brackets. The object is level one, so the
// failing '[' is the json_max_depth-th array.
TEST(ParsePlainJson, KeepsTheNestingLimit) {
  EXPECT_TRUE(parse_plain_json(R"({"a":)" + nested(json_max_depth - 1) + "}"));
  const auto deep = parse_plain_json(R"({"a":)" + nested(json_max_depth) + "}");
  ASSERT_FALSE(deep);
  EXPECT_EQ(deep.error().text(), "recursion limit exceeded at line 1 column 133");
}

// Offsets are 0-based and end one past the last byte of a value or closing quote, so they match
// the 1-based ruler above. "b" ends at 4 after its closing quote. 12 ends at 8, and the root ends
// at 27, before the trailing space.
TEST(ParseJsonDocument, RecordsWhereValuesAndKeysEnd) {
  //                                  1234567890123456789012345678
  const auto document = parse_json_document(R"({"b": 12, "a": [true, "x"]} )");
  ASSERT_TRUE(document) << document.error().text();
  const JsonSpan& root = document->span;
  EXPECT_EQ(root.end, 27u);
  ASSERT_EQ(root.items.size(), 2u);
  EXPECT_EQ(root.items[0].key, "b");
  EXPECT_EQ(root.items[0].key_end, 4u);
  EXPECT_EQ(root.items[0].end, 8u);
  EXPECT_EQ(root.items[1].key, "a");
  EXPECT_EQ(root.items[1].end, 26u);
  ASSERT_EQ(root.items[1].items.size(), 2u);
  EXPECT_EQ(root.items[1].items[0].end, 20u);
  EXPECT_EQ(root.items[1].items[1].end, 25u);
}

TEST(JsonErrorText, CountsLinesAndBytes) {
  EXPECT_EQ(json_error_text("ab\ncd", "x", 0), "x at line 1 column 0");
  EXPECT_EQ(json_error_text("ab\ncd", "x", 2), "x at line 1 column 2");
  EXPECT_EQ(json_error_text("ab\ncd", "x", 3), "x at line 2 column 0");
  EXPECT_EQ(json_error_text("ab\ncd", "x", 5), "x at line 2 column 2");
}

}  // namespace
}  // namespace tarnwick
