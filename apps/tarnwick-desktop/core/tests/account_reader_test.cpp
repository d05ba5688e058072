/*
 * Exercises read_account on both accepted shapes and on texts it refuses. The first shape is a
 * JSON object with named fields in any order; the second is an array of three or four values in
 * field order. Members it does not know are skipped, kind may be a plain string or a one-key map
 * whose value is null, and JSON white space around the record is allowed. Each refusal is checked
 * against its full message, which ends with the line and column where parsing stopped.
 */
#include <gtest/gtest.h>

#include <string>

#include "account_fixtures.hpp"
#include "tarnwick/core/account.hpp"

namespace tarnwick::core {
namespace {

const Account& kImplicit = testing::kImplicitAccount;
const Account& kConnected = testing::kConnectedAccount;

TEST(AccountReader, ReadsBackWhatThePrettyWriterWrote) {
  for (const Account& account : {kImplicit, kConnected}) {
    const std::string text = write_account_pretty(account);
    // The pretty writer ends at the closing brace with no newline after it.
    EXPECT_FALSE(text.ends_with("\n"));
    EXPECT_EQ(read_account(text), account);
    EXPECT_EQ(read_account(write_account_compact(account)), account);
  }
}

TEST(AccountReader, AcceptedForms) {
  const Account connected_without_origin{.account_id = "alice.near",
                                         .public_key = "k",
                                         .kind = AccountKind::connected,
                                         .implicit_origin = std::nullopt};
  const Account implicit_with_origin{
      .account_id = "a1", .public_key = "k", .kind = AccountKind::implicit, .implicit_origin = "o"};
  // The array form may stop after kind or give null as its fourth value; both leave
  // implicit_origin empty. Repeated keys inside an unknown member are accepted, since only the
  // record's own fields are checked for duplicates.
  const std::pair<std::string, Account> cases[] = {
      {R"({"account_id":"alice.near","public_key":"k","kind":"connected","implicit_origin":null})",
       connected_without_origin},
      {R"({"extra":[1,{"x":2}],"kind":"connected","public_key":"k","account_id":"alice.near"})",
       connected_without_origin},
      {R"({"account_id":"alice.near","public_key":"k","kind":{"connected":null}})",
       connected_without_origin},
      {R"({"account_id":"alice.near","public_key":"k","kind":"connected","meta":{"v":1,"v":2}})",
       connected_without_origin},
      {R"(["alice.near","k","connected"])", connected_without_origin},
      {R"(["alice.near","k","connected",null])", connected_without_origin},
      {R"(["a1","k",{"implicit":null},"o"])", implicit_with_origin},
      {" \t\r\n[\"a1\",\"k\",\"implicit\",\"o\"]\n\r\t ", implicit_with_origin},
  };
  for (const auto& [text, account] : cases) {
    SCOPED_TRACE(text);
    const auto read = read_account(text);
    ASSERT_TRUE(read) << read.error().text();
    EXPECT_EQ(*read, account);
  }
}

TEST(AccountReader, RefusedRecordsAndTheirMessages) {
  // Columns count characters from 1. The empty text stops at column 0. The repeated account_id
  // stops at 30, the closing quote of its second key (1 + 12 + 1 + 3 + 1 + 12). The stray x stops
  // at 55, two past the 53-character record. kind is refused as a two-key map, as a variant
  // holding a value, or as a number. Arrays shorter than three or longer than four are refused.
  const std::pair<std::string, std::string_view> cases[] = {
      {"", "EOF while parsing a value at line 1 column 0"},
      // A byte-order mark is not white space.
      {"\xef\xbb\xbf{\"account_id\":\"a\",\"public_key\":\"k\",\"kind\":\"implicit\"}",
       "expected value at line 1 column 1"},
      {R"({"account_id":"a","public_key":"k"})", "missing field `kind` at line 1 column 35"},
      {R"({"account_id":"a","account_id":"b","public_key":"k","kind":"implicit"})",
       "duplicate field `account_id` at line 1 column 30"},
      {R"({"account_id":"a","public_key":"k","kind":"implicit"} x)",
       "trailing characters at line 1 column 55"},
      {R"({"account_id":"a","public_key":"k","kind":"Implicit"})",
       "unknown variant `Implicit`, expected `implicit` or `connected` at line 1 column 52"},
      {R"({"account_id":"a","public_key":"k","kind":{"implicit":null,"connected":null}})",
       "invalid value: map, expected map with a single key at line 1 column 76"},
      {R"({"account_id":"a","public_key":"k","kind":{"implicit":1}})",
       "invalid type: integer `1`, expected unit at line 1 column 55"},
      {R"({"account_id":"a","public_key":"k","kind":5})",
       "invalid type: integer `5`, expected variant identifier at line 1 column 43"},
      {R"({"account_id":1,"public_key":"k","kind":"implicit"})",
       "invalid type: integer `1`, expected a string at line 1 column 15"},
      {R"({"account_id":"a","public_key":"k","kind":"implicit","implicit_origin":7})",
       "invalid type: integer `7`, expected a string at line 1 column 72"},
      {R"(["a","k"])",
       "invalid length 2, expected struct Account with 4 elements at line 1 column 9"},
      {R"(["a","k","implicit",null,"x"])",
       "invalid length 5, expected fewer elements in array at line 1 column 29"},
      {R"("a")", R"(invalid type: string "a", expected struct Account at line 1 column 3)"},
  };
  for (const auto& [text, message] : cases) {
    SCOPED_TRACE(text);
    const auto read = read_account(text);
    ASSERT_FALSE(read);
    EXPECT_EQ(read.error().text(), message);
  }
}

TEST(AccountReader, DeepNestingIsRefused) {
  // Two hundred nested arrays inside an ignored member are still refused, so the nesting limit
  // applies to skipped values as well.
  const std::string deep = std::string(200, '[') + std::string(200, ']');
  const std::string text =
      R"({"extra":)" + deep + R"(,"account_id":"a","public_key":"k","kind":"implicit"})";
  EXPECT_FALSE(read_account(text));
}

}  // namespace
}  // namespace tarnwick::core
