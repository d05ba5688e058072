/*
 * Pins the exact text of write_account_compact and write_account_pretty. Compact output has no
 * white space and omits implicit_origin when it is empty. Pretty output indents members by two
 * spaces, puts a space after each colon and ends at the closing brace.
 */
#include <gtest/gtest.h>

#include "account_fixtures.hpp"
#include "tarnwick/core/account.hpp"

namespace tarnwick::core {
namespace {

const Account& kImplicit = testing::kImplicitAccount;
const Account& kConnected = testing::kConnectedAccount;

TEST(AccountWriter, Compact) {
  EXPECT_EQ(write_account_compact(kImplicit),
            R"({"account_id":"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a",)"
            R"("public_key":"ed25519:FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z",)"
            R"("kind":"implicit"})");
  EXPECT_EQ(
      write_account_compact(kConnected),
      R"({"account_id":"alice.near",)"
      R"("public_key":"FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z","kind":"connected",)"
      R"("implicit_origin":"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a"})");
}

TEST(AccountWriter, PrettyByteForByte) {
  EXPECT_EQ(
      write_account_pretty(kImplicit),
      "{\n"
      "  \"account_id\": \"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a\",\n"
      "  \"public_key\": \"ed25519:FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z\",\n"
      "  \"kind\": \"implicit\"\n"
      "}");
  EXPECT_EQ(write_account_pretty(kConnected),
            "{\n"
            "  \"account_id\": \"alice.near\",\n"
            "  \"public_key\": \"FVen3X669xLzsi6N2V91DoiyzHzg1uAgqiT8jZ9nS96Z\",\n"
            "  \"kind\": \"connected\",\n"
            "  \"implicit_origin\": "
            "\"d75a980182b10ab7d54bfed3c964073a0ee172f3daa62325af021a68f707511a\"\n"
            "}");
}

TEST(AccountWriter, EscapesWhatJsonRequiresAndKeepsUtf8) {
  const Account odd{.account_id = "q\"b\\s\n\x01",
                    .public_key = "caf\xc3\xa9 \xe2\x9c\x93",
                    .kind = AccountKind::connected,
                    .implicit_origin = std::nullopt};
  EXPECT_EQ(write_account_compact(odd),
            "{\"account_id\":\"q\\\"b\\\\s\\n\\u0001\",\"public_key\":\"caf\xc3\xa9 \xe2\x9c\x93\","
            "\"kind\":\"connected\"}");
}

}  // namespace
}  // namespace tarnwick::core
