/*
 * Tests key text writing and parsing against shared test keys. The prefix is written, is optional
 * when read and is removed only once, leading zero bytes survive as "1"s, and each parser accepts
 * only its own byte counts.
 */
#include "tarnwick/vorn/key_text.hpp"

#include <gtest/gtest.h>

#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/crypto/test_hex.hpp"
#include "tarnwick/crypto/test_keys.hpp"

namespace tarnwick::vorn {
namespace {

using crypto::testing::from_hex_array;
using crypto::testing::kMismatchedSecretKeyText;
using crypto::testing::kPublicKeyHex;
using crypto::testing::kPublicKeyText;
using crypto::testing::kSecretKeyText;
using crypto::testing::kSeedHex;
using crypto::testing::to_hex;

// The prefix and the Base58 of the 32 seed bytes alone, with no public key after them.
constexpr std::string_view kBareSeedText = "ed25519:BbMQkQYZspmkytduTWvXEtc4mMURjsekJDvty2WtKeSb";

TEST(KeyText, WritesPrefixAndBase58) {
  EXPECT_EQ(public_key_text(from_hex_array<32>(kPublicKeyHex)), kPublicKeyText);
  EXPECT_EQ(secret_key_text(from_hex_array<32>(kSeedHex), from_hex_array<32>(kPublicKeyHex)).view(),
            kSecretKeyText);
}

TEST(KeyText, LeadingZeroBytesRoundTripAsOnes) {
  const auto key =
      from_hex_array<32>("0000ff0102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d");
  const std::string text = public_key_text(key);
  // The two leading zero bytes become the two "1"s right after the prefix.
  EXPECT_EQ(text, "ed25519:11t6ZeAXmjhj9M9YHWpUhxDPfyHuaRbZQWr45odQSix");
  EXPECT_EQ(parse_public_key_text(text), key);
  // One more leading "1" is one more zero byte: 33 bytes.
  EXPECT_FALSE(parse_public_key_text("ed25519:1" + text.substr(8)));
}

TEST(KeyText, PublicKeyParser) {
  // substr(8) drops the eight characters of "ed25519:".
  const std::string bare(kPublicKeyText.substr(8));
  struct Case {
    std::string text;
    std::optional<std::string_view> key_hex;
  };
  // An empty key_hex means the text must be refused; otherwise the parsed key must have those hex
  // bytes.
  const Case cases[] = {
      {std::string(kPublicKeyText), kPublicKeyHex},
      {bare, kPublicKeyHex},                   // the prefix is optional
      {std::string(kBareSeedText), kSeedHex},  // any 32 bytes: no check that they are a point
      {"", std::nullopt},
      {"ed25519:", std::nullopt},
      {"ED25519:" + bare, std::nullopt},  // not the prefix, and its colon fails the decoding
      {" " + std::string(kPublicKeyText), std::nullopt},  // nothing is trimmed
      {std::string(kPublicKeyText) + "\n", std::nullopt},
      {std::string(kSecretKeyText), std::nullopt},  // 64 bytes
      {"ed25519:ed25519:" + bare, std::nullopt},    // the prefix is dropped once
  };
  for (const auto& [text, key_hex] : cases) {
    SCOPED_TRACE(text);
    const auto parsed = parse_public_key_text(text);
    // ASSERT_EQ ends the case before *parsed is read when parsing failed unexpectedly.
    ASSERT_EQ(parsed.has_value(), key_hex.has_value());
    if (key_hex) {
      EXPECT_EQ(to_hex(*parsed), *key_hex);
    }
  }
}

TEST(KeyText, SecretKeyParserGivesTheSeed) {
  // The full secret text, its bare form, a bare seed and a text whose public half does not match
  // the seed all give the same seed.
  for (const std::string_view text :
       {kSecretKeyText, kSecretKeyText.substr(8), kBareSeedText, kMismatchedSecretKeyText}) {
    SCOPED_TRACE(text);
    const auto seed = parse_secret_key_text(text);
    ASSERT_TRUE(seed);
    EXPECT_EQ(to_hex(seed->bytes()), kSeedHex);
  }
}

TEST(KeyText, SecretKeyParserRefusesOtherTexts) {
  const std::string secret(kSecretKeyText);
  // The 20-character text keeps 12 Base58 characters, too few for 32 bytes. Surrounding whitespace
  // fails the decoding, and an extra "1" adds a zero byte, making 65.
  for (const std::string& text : {std::string(), std::string("ed25519:"),
                                  std::string(kPublicKeyText.substr(0, 20)),  // too few bytes
                                  " " + secret, secret + " ", secret + "\n", "\n" + secret,
                                  "ed25519:1" + secret.substr(8)}) {  // 65 bytes
    SCOPED_TRACE(text);
    EXPECT_FALSE(parse_secret_key_text(text));
  }
}

}  // namespace
}  // namespace tarnwick::vorn
