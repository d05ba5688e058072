/*
 * Tests the readers that take one named argument from a command's JSON arguments, and the exact
 * wording of their refusals. Every refusal starts with "invalid args `<key>` for command
 * `<command>`: ", followed by the reason. The readers cover an unsigned 64-bit number, text, an
 * optional token, any JSON value, and a record read by a caller-supplied function. Arguments that
 * are not an object, or that carry a bytes payload, are refused by each reader before the key is
 * looked up.
 */
#include "tarnwick/desktop/command_args.hpp"

#include <gtest/gtest.h>

#include "tarnwick/core/node_config.hpp"

namespace tarnwick::desktop {
namespace {

using json = nlohmann::ordered_json;

// Pairs the command name with the argument key that appear in the refusal prefix.
constexpr ArgumentSlot kSlot{"set_ram_limit", "freeMemGb"};

// The prefix every refusal for kSlot starts with.
std::string prefix() { return "invalid args `freeMemGb` for command `set_ram_limit`: "; }

struct U64Case {
  const char* args;
  std::optional<std::uint64_t> value;
  // Empty for accepted cases.
  std::string reason;  // when refused
};

TEST(CommandArgs, UnsignedIntegerTable) {
  // The full range 0 to 18446744073709551615 is accepted. Negative, fractional, null and string
  // values are refused, each named by kind. The key lookup is case sensitive, so "freememgb"
  // counts as missing.
  const U64Case cases[] = {
      {R"({"freeMemGb": 0})", 0, ""},
      {R"({"freeMemGb": 18446744073709551615})", 18446744073709551615ULL, ""},
      {R"({"freeMemGb": -1})", std::nullopt, "invalid value: integer `-1`, expected u64"},
      {R"({"freeMemGb": 1.5})", std::nullopt, "invalid type: floating point `1.5`, expected u64"},
      {R"({"freeMemGb": null})", std::nullopt, "invalid type: null, expected u64"},
      {R"({"freeMemGb": "8"})", std::nullopt, "invalid type: string \"8\", expected u64"},
      {R"({})", std::nullopt, "command set_ram_limit missing required key freeMemGb"},
      {R"({"freememgb": 8})", std::nullopt, "command set_ram_limit missing required key freeMemGb"},
      {R"(null)", std::nullopt, "the arguments are not a JSON object"},
  };
  for (const U64Case& c : cases) {
    SCOPED_TRACE(c.args);
    const auto read = read_u64_arg(json::parse(c.args), kSlot);
    if (c.value) {
      ASSERT_TRUE(read.has_value()) << read.error().text();
      EXPECT_EQ(*read, *c.value);
    } else {
      ASSERT_FALSE(read.has_value());
      EXPECT_EQ(read.error().text(), prefix() + c.reason);
    }
  }
}

TEST(CommandArgs, TextIsTakenAsItIsAndNullIsRefused) {
  const ArgumentSlot slot{"set_active_target", "target"};
  // Text comes back unchanged, surrounding spaces included, and the empty string is accepted.
  EXPECT_EQ(read_text_arg(json{{"target", "  local "}}, slot).value(), "  local ");
  EXPECT_EQ(read_text_arg(json{{"target", ""}}, slot).value(), "");
  EXPECT_EQ(read_text_arg(json{{"target", nullptr}}, slot).error().text(),
            "invalid args `target` for command `set_active_target`: invalid type: null, expected "
            "a string");
  EXPECT_EQ(read_text_arg(json{{"target", 7}}, slot).error().text(),
            "invalid args `target` for command `set_active_target`: invalid type: integer `7`, "
            "expected a string");
  EXPECT_EQ(read_text_arg(json::object(), slot).error().text(),
            "invalid args `target` for command `set_active_target`: command set_active_target "
            "missing required key target");
}

TEST(CommandArgs, TokenMayBeLeftOutOrNullButNotAnotherKind) {
  const ArgumentSlot slot{"coordinator_get", "token"};
  // A missing key and a null both give no token. An empty string gives a present, empty token.
  EXPECT_FALSE(read_token_arg(json::object(), slot).value().has_value());
  EXPECT_FALSE(read_token_arg(json{{"token", nullptr}}, slot).value().has_value());
  const auto empty = read_token_arg(json{{"token", ""}}, slot).value();
  ASSERT_TRUE(empty.has_value());
  EXPECT_EQ(empty->view(), "");
  EXPECT_EQ(read_token_arg(json{{"token", "abc"}}, slot).value()->view(), "abc");
  // A boolean or other non-string kind is refused rather than treated as absent.
  EXPECT_EQ(read_token_arg(json{{"token", false}}, slot).error().text(),
            "invalid args `token` for command `coordinator_get`: invalid type: boolean `false`, "
            "expected a string");
}

TEST(CommandArgs, AnyValueAcceptsNullButNotAMissingKey) {
  const ArgumentSlot slot{"coordinator_post", "body"};
  // For this reader, null is a value like any other. Only a missing key is refused.
  EXPECT_TRUE(read_any_arg(json{{"body", nullptr}}, slot).value().is_null());
  EXPECT_EQ(read_any_arg(json{{"body", json::array({1, 2})}}, slot).value(), json::array({1, 2}));
  EXPECT_EQ(read_any_arg(json::object(), slot).error().text(),
            "invalid args `body` for command `coordinator_post`: command coordinator_post missing "
            "required key body");
}

TEST(CommandArgs, ArgumentsThatAreNoObjectAreRefusedByEveryReader) {
  // null, an array, a number and a string are the four non-object kinds checked against each
  // reader.
  for (const json& args : {json(nullptr), json::array({1}), json(5), json("text")}) {
    SCOPED_TRACE(args.dump());
    const std::string refusal = "the arguments are not a JSON object";
    EXPECT_EQ(read_text_arg(args, {"set_active_target", "target"}).error().text(),
              "invalid args `target` for command `set_active_target`: " + refusal);
    EXPECT_EQ(read_token_arg(args, {"coordinator_get", "token"}).error().text(),
              "invalid args `token` for command `coordinator_get`: " + refusal);
    EXPECT_EQ(read_any_arg(args, {"coordinator_post", "body"}).error().text(),
              "invalid args `body` for command `coordinator_post`: " + refusal);
  }
}

TEST(CommandArgs, AnyValueKeepsThePagesMemberOrder) {
  // ordered_json keeps insertion order, so "zeta" still comes before "alpha" after the round trip.
  const auto args = nlohmann::ordered_json::parse(R"({"body":{"zeta":1,"alpha":{"y":2,"b":3}}})");
  EXPECT_EQ(read_any_arg(args, {"coordinator_post", "body"}).value().dump(),
            R"({"zeta":1,"alpha":{"y":2,"b":3}})");
}

TEST(CommandArgs, BytesPayloadIsNamedAsSuch) {
  const ArgumentSlot slot{"set_active_target", "target"};
  // json::binary represents a call that sent raw bytes instead of a JSON object.
  EXPECT_EQ(read_text_arg(json::binary({1, 2, 3}), slot).error().text(),
            "invalid args `target` for command `set_active_target`: command set_active_target "
            "expected a value for key target but the IPC call used a bytes payload");
}

TEST(CommandArgs, RecordsUseTheirOwnReader) {
  const ArgumentSlot slot{"save_config", "cfg"};
  // read_record_arg hands the value to the given reader, here core::read_node_config.
  const auto config =
      read_record_arg(json{{"cfg", {{"city", "Oslo"}}}}, slot, core::read_node_config);
  ASSERT_TRUE(config.has_value());
  EXPECT_EQ(config->city, "Oslo");
  const auto refused = read_record_arg(json{{"cfg", nullptr}}, slot, core::read_node_config);
  ASSERT_FALSE(refused.has_value());
  // Only the start is checked, because the rest of the reason comes from the record reader.
  EXPECT_TRUE(
      refused.error().text().starts_with("invalid args `cfg` for command `save_config`: "
                                         "invalid type: null"))
      << refused.error().text();
  EXPECT_EQ(read_record_arg(json::object(), slot, core::read_node_config).error().text(),
            "invalid args `cfg` for command `save_config`: command save_config missing required "
            "key cfg");
}

}  // namespace
}  // namespace tarnwick::desktop
