/*
 * Tests sign_challenge, which turns an account record, its secret key text and a LoginChallenge
 * into a SignedLogin. The login's signature is ed25519 over the Qip413 digest of message, nonce,
 * recipient and callback_url. Signatures are pinned to fixed base64 values. One test rebuilds the
 * digest with vorn::qip413_hash and verifies it with libsodium using only the public key.
 * write_signed_login's compact JSON form is covered last.
 */
#include "tarnwick/core/sign_challenge.hpp"

#include <gtest/gtest.h>
#include <sodium.h>

#include <string>

#include "tarnwick/crypto/base64.hpp"
#include "tarnwick/crypto/test_hex.hpp"
#include "tarnwick/crypto/test_keys.hpp"
#include "tarnwick/vorn/qip413.hpp"

namespace tarnwick::core {
namespace {

using crypto::testing::from_hex_array;
using crypto::testing::kMismatchedSecretKeyText;
using crypto::testing::kPublicKeyHex;
using crypto::testing::kPublicKeyText;
using crypto::testing::kSecretKeyText;

// Base64 of the bytes 0, 1, ..., 31.
constexpr std::string_view kNonce = "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHh8=";

// Signatures made independently (OpenSSL) over the SHA-256 of the payload.
constexpr std::string_view kSignatureWithCallback =
    "TmBVpLyubWw2tyYNpr150TvcyB4SEEQ6ppgrgZLJlT32p+fRLwRqsgTaVi9disUX43TjxVyT6blbrGUDQfbUCQ==";
// Leaving out callback_url changes the digest, so that case has its own expected signature.
constexpr std::string_view kSignatureWithoutCallback =
    "W0CPkLyXptUqJvP2MO4V8NnbiJiW1nBkZDde27G0+QeoXgFH7d12QtPMJ3h7Tesk2rMCqI0UjbQgeO0B2YZTAg==";

const Account kAccount{
    .account_id = std::string(kPublicKeyHex),
    .public_key = std::string(kPublicKeyText),
    .kind = AccountKind::implicit,
    .implicit_origin = std::nullopt,
};

// Builds the challenge used throughout; by default it has the 32-byte kNonce and the callback cb.
LoginChallenge challenge(std::string nonce = std::string(kNonce),
                         std::optional<std::string> callback_url = "cb") {
  return {.nonce = std::move(nonce),
          .message = "hi",
          .recipient = "coord",
          .callback_url = std::move(callback_url)};
}

TEST(SignChallenge, SignsTheQip413DigestOfTheChallenge) {
  const auto login = sign_challenge(kAccount, kSecretKeyText, challenge());
  ASSERT_TRUE(login) << login.error().text();
  EXPECT_EQ(*login, (SignedLogin{.account_id = kAccount.account_id,
                                 .public_key = kAccount.public_key,
                                 .message = "hi",
                                 .recipient = "coord",
                                 .nonce = std::string(kNonce),
                                 .signature = std::string(kSignatureWithCallback),
                                 .callback_url = "cb"}));

  // A verifier that knows only the public key and the challenge accepts it.
  std::array<std::uint8_t, 32> nonce{};
  // Rebuilds the nonce bytes independently of the code under test, so the digest check does not
  // rely on its decoding.
  for (std::uint8_t i = 0; i < nonce.size(); ++i) nonce[i] = i;
  const auto digest = vorn::qip413_hash("hi", nonce, "coord", "cb");
  ASSERT_TRUE(digest);
  const auto signature = crypto::base64_decode(login->signature);
  ASSERT_TRUE(signature);
  ASSERT_EQ(signature->size(), 64U);
  const auto public_key = from_hex_array<32>(kPublicKeyHex);
  // crypto_sign_verify_detached returns 0 only when the signature verifies for these digest bytes
  // and this public key.
  EXPECT_EQ(crypto_sign_verify_detached(signature->data(), digest->data(), digest->size(),
                                        public_key.data()),
            0);
}

TEST(SignChallenge, WithoutCallbackUrl) {
  const auto login = sign_challenge(kAccount, kSecretKeyText, challenge(std::string(kNonce), {}));
  ASSERT_TRUE(login);
  EXPECT_EQ(login->signature, kSignatureWithoutCallback);
  EXPECT_FALSE(login->callback_url);
}

// Ed25519 signing is deterministic, so a repeat gives the same signature. 64 bytes encode to 4 ×
// ceil(64/3) = 88 base64 characters.
TEST(SignChallenge, SameChallengeSameSignature) {
  const auto first = sign_challenge(kAccount, kSecretKeyText, challenge());
  const auto second = sign_challenge(kAccount, kSecretKeyText, challenge());
  ASSERT_TRUE(first && second);
  EXPECT_EQ(first->signature, second->signature);
  EXPECT_EQ(first->signature.size(), 88U);
}

// Surrounding whitespace, Unicode spaces included, is trimmed before decoding, so the signature
// matches the unpadded nonce. The answer still echoes the nonce exactly as received.
TEST(SignChallenge, NonceIsTrimmedForDecodingButEchoedUnchanged) {
  for (const std::string& padded :
       {" " + std::string(kNonce) + "\n", "\t\r\n" + std::string(kNonce),
        "\xc2\xa0" + std::string(kNonce) + "\xe3\x80\x80"}) {  // no-break and ideographic space
    SCOPED_TRACE(padded);
    const auto login = sign_challenge(kAccount, kSecretKeyText, challenge(padded));
    ASSERT_TRUE(login);
    EXPECT_EQ(login->nonce, padded);
    EXPECT_EQ(login->signature, kSignatureWithCallback);
  }
}

// The signature equals the one from the matching secret, so signing uses nothing from the secret's
// second half.
TEST(SignChallenge, SecondHalfOfTheSecretIsIgnored) {
  // The record's public key is copied, so the answer carries it even though the stored secret
  // names another one.
  const auto login = sign_challenge(kAccount, kMismatchedSecretKeyText, challenge());
  ASSERT_TRUE(login);
  EXPECT_EQ(login->signature, kSignatureWithCallback);
  EXPECT_EQ(login->public_key, kAccount.public_key);
}

// Secrets are checked untrimmed and before the nonce. The nonce must be standard padded base64
// with no inner spaces and no stray low bits. It must also decode to exactly 32 bytes, so 31 or 33
// bytes, an empty nonce and an all-whitespace nonce fail on length.
TEST(SignChallenge, ErrorTexts) {
  const std::string secret(kSecretKeyText);
  const std::string nonce(kNonce);
  constexpr std::string_view kBadSecret = "account secret key is not a valid ed25519 key";
  constexpr std::string_view kBadBase64 = "challenge nonce is not valid base64";
  constexpr std::string_view kBadLength = "challenge nonce must be 32 bytes";
  struct Case {
    std::string secret;
    std::string nonce;
    std::string_view text;
  };
  const Case cases[] = {
      {" " + secret, nonce, kBadSecret},  // secrets are not trimmed
      {secret + "\n", nonce, kBadSecret},
      {"", nonce, kBadSecret},
      {"ed25519:" + secret.substr(20), nonce, kBadSecret},  // neither 32 nor 64 bytes
      {" " + secret, "not base64!", kBadSecret},            // the secret is checked first
      {secret, nonce.substr(0, 43), kBadBase64},            // padding left off
      {secret, "-" + nonce.substr(1), kBadBase64},          // URL-safe alphabet
      {secret, nonce.substr(0, 42) + "_=", kBadBase64},
      {secret, nonce.substr(0, 20) + " " + nonce.substr(20), kBadBase64},    // inner space
      {secret, nonce.substr(0, 42) + "f=", kBadBase64},                      // unused low bits set
      {secret, "AAECAwQFBgcICQoLDA0ODxAREhMUFRYXGBkaGxwdHg==", kBadLength},  // 31 bytes
      {secret, "AANCHuHRBdwMWTyNGV5FImUXTkXKLWTRILvdCajaDi0y", kBadLength},  // 33 bytes
      {secret, "", kBadLength},
      {secret, " \n\t", kBadLength},
  };
  for (const auto& [secret_text, nonce_text, text] : cases) {
    SCOPED_TRACE(secret_text + " | " + nonce_text);
    const auto login = sign_challenge(kAccount, secret_text, challenge(nonce_text));
    ASSERT_FALSE(login);
    EXPECT_EQ(login.error().text(), text);
  }
}

// callback_url is written only when present, even when empty. The nonce is written as stored,
// spaces included, and no whitespace separates tokens.
TEST(SignedLoginWriter, CompactWithCallbackOnlyWhenPresent) {
  SignedLogin login{.account_id = "alice.near",
                    .public_key = "ed25519:abc",
                    .message = "m",
                    .recipient = "r",
                    .nonce = " n ",
                    .signature = "s==",
                    .callback_url = std::nullopt};
  EXPECT_EQ(write_signed_login(login),
            R"({"account_id":"alice.near","public_key":"ed25519:abc","message":"m",)"
            R"("recipient":"r","nonce":" n ","signature":"s=="})");
  login.callback_url = "";
  EXPECT_EQ(write_signed_login(login),
            R"({"account_id":"alice.near","public_key":"ed25519:abc","message":"m",)"
            R"("recipient":"r","nonce":" n ","signature":"s==","callback_url":""})");
}

}  // namespace
}  // namespace tarnwick::core
