/*
 * Tests account id validation: valid ids come back unchanged, each refused id reports the first
 * rule it breaks along with the id, and the implicit id is the lowercase hex of a key.
 */
#include "tarnwick/vorn/account_id.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tarnwick/crypto/test_hex.hpp"

namespace tarnwick::vorn {
namespace {

constexpr std::string_view kLength = "length must be 2..=64";
constexpr std::string_view kEmpty = "empty segment (leading/trailing/double dot)";
constexpr std::string_view kEnds = "segment must start and end alphanumeric";
constexpr std::string_view kBytes = "only [a-z0-9_-] and `.` allowed";

TEST(AccountId, ValidIdsPassUnchanged) {
  // The cases cover the shortest and longest lengths, single-character segments and a 64-character
  // lowercase hex id.
  for (const std::string& id :
       {std::string("ab"), std::string("alice.near"), std::string("a1_b-2c"), std::string(64, 'z'),
        std::string("0.1"),
        std::string("d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a")}) {
    SCOPED_TRACE(id);
    const auto checked = validate_account_id(id);
    ASSERT_TRUE(checked);
    EXPECT_EQ(*checked, id);
  }
}

TEST(AccountId, RefusedIdsNameTheFirstBrokenRule) {
  const std::string upper_hex = "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A";
  struct Case {
    std::string id;
    std::string_view reason;
  };
  // Each reason is the first fault found: length before segments, then segments left to right,
  // each checked for empty, then ends, then characters.
  const Case cases[] = {
      {"", kLength},
      {"a", kLength},
      {std::string(65, 'a'), kLength},
      {".alice", kEmpty},
      {"alice.", kEmpty},
      {"alice..near", kEmpty},
      {"Alice", kEnds},
      {"alice-", kEnds},
      {"_a", kEnds},
      {"al$ce", kBytes},
      {"al ce", kBytes},
      {"alice.n$ar.", kBytes},  // segments are judged left to right
      {"ok.a..b", kEmpty},
      {upper_hex, kEnds},                             // starts with a letter
      {"0" + upper_hex.substr(1, 62) + "0", kBytes},  // digits at both ends
      {" alice", kEnds},                              // nothing is trimmed
  };
  for (const auto& [id, reason] : cases) {
    // The loop runs every case in one test, so SCOPED_TRACE names the id that failed.
    SCOPED_TRACE(id);
    const auto checked = validate_account_id(id);
    ASSERT_FALSE(checked);
    EXPECT_EQ(checked.error().id, id);
    EXPECT_EQ(checked.error().reason, reason);
  }
}

TEST(AccountId, ErrorTextQuotesTheId) {
  // "Bob" fails only because uppercase letters do not count as alphanumeric here.
  const auto checked = validate_account_id("Bob");
  ASSERT_FALSE(checked);
  EXPECT_EQ(checked.error().text(),
            "invalid VORN account id `Bob`: segment must start and end alphanumeric");
}

TEST(AccountId, ImplicitIdIsLowercaseHexOfThePublicKey) {
  // The key is given in uppercase hex, and the expected id is lowercase whatever the input's case.
  const auto key = crypto::testing::from_hex_array<32>(
      "D75A980182B10AB7D54BFED3C964073A0EE172F3DAA62325AF021A68F707511A");
  EXPECT_EQ(implicit_account_id(key),
            "d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a");
}

}  // namespace
}  // namespace tarnwick::vorn
