/*
 * Checks that read_json_value<LoginChallenge> accepts a challenge in two forms: an object keyed by
 * field name, or a positional array of nonce, message, recipient and an optional callback_url. It
 * also checks that each refused shape yields its exact error text. Each case table runs in a loop
 * under SCOPED_TRACE, so a failure names the JSON that caused it.
 */
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/core/sign_challenge.hpp"

namespace tarnwick::core {
namespace {

using nlohmann::json;

TEST(LoginChallengeReader, ObjectAndArrayForms) {
  // A null callback_url, a missing one and a missing fourth array element all read as an empty
  // optional. Extra object keys such as x are ignored.
  const LoginChallenge without{.nonce = "n", .message = "m", .recipient = "r", .callback_url = {}};
  const LoginChallenge with{.nonce = "n", .message = "m", .recipient = "r", .callback_url = "c"};
  const std::pair<json, LoginChallenge> cases[] = {
      {json::parse(R"({"nonce":"n","message":"m","recipient":"r"})"), without},
      {json::parse(R"({"nonce":"n","message":"m","recipient":"r","callback_url":null})"), without},
      {json::parse(R"({"nonce":"n","message":"m","recipient":"r","callback_url":"c","x":1})"),
       with},
      {json::parse(R"(["n","m","r"])"), without},
      {json::parse(R"(["n","m","r",null])"), without},
      {json::parse(R"(["n","m","r","c"])"), with},
  };
  for (const auto& [value, challenge] : cases) {
    SCOPED_TRACE(value.dump());
    const auto read = read_json_value<LoginChallenge>(value);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, challenge);
  }
}

// An array needs three or four elements, and the short-array error still speaks of 4 elements. A
// bare string or null is refused as the wrong type rather than by length.
TEST(LoginChallengeReader, RefusedValues) {
  const std::pair<json, std::string_view> cases[] = {
      {json::parse(R"({"nonce":"n","message":"m"})"), "missing field `recipient`"},
      {json::parse(R"({"nonce":1,"message":"m","recipient":"r"})"),
       "invalid type: integer `1`, expected a string"},
      {json::parse(R"({"nonce":"n","message":"m","recipient":"r","callback_url":false})"),
       "invalid type: boolean `false`, expected a string"},
      {json::parse(R"(["n","m"])"),
       "invalid length 2, expected struct LoginChallenge with 4 elements"},
      {json::parse(R"(["n","m","r","c","x"])"),
       "invalid length 5, expected fewer elements in array"},
      {json::parse(R"("n")"), R"(invalid type: string "n", expected struct LoginChallenge)"},
      {json(nullptr), "invalid type: null, expected struct LoginChallenge"},
  };
  for (const auto& [value, message] : cases) {
    SCOPED_TRACE(value.dump());
    const auto read = read_json_value<LoginChallenge>(value);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), message);
  }
}

}  // namespace
}  // namespace tarnwick::core
