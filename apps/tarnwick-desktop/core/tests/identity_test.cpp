/*
 * Checks that new_identity yields an implicit account and a secret key text that belong together.
 * The account's 64-character lowercase hex id is the hex of its public key. The secret decodes to
 * a seed that derives that same key and re-encodes to identical text. Two calls must give
 * different ids, keys and secrets.
 */
#include "tarnwick/core/identity.hpp"

#include <gtest/gtest.h>

#include "tarnwick/crypto/ed25519.hpp"
#include "tarnwick/crypto/test_hex.hpp"
#include "tarnwick/vorn/key_text.hpp"

namespace tarnwick::core {
namespace {

TEST(NewIdentity, RecordAndSecretBelongTogether) {
  const auto identity = new_identity();
  ASSERT_TRUE(identity);
  const Account& account = identity->account;

  EXPECT_EQ(account.kind, AccountKind::implicit);
  EXPECT_FALSE(account.implicit_origin);
  ASSERT_EQ(account.account_id.size(), 64U);
  EXPECT_EQ(account.account_id.find_first_not_of("0123456789abcdef"), std::string::npos);

  const auto public_key = vorn::parse_public_key_text(account.public_key);
  ASSERT_TRUE(public_key);
  EXPECT_TRUE(account.public_key.starts_with("ed25519:"));
  // The id is the key itself in hex, which ties the record's two fields together.
  EXPECT_EQ(crypto::testing::to_hex(*public_key), account.account_id);

  // The secret is the seed followed by its own public key.
  ASSERT_TRUE(identity->secret_key.view().starts_with("ed25519:"));
  const auto seed = vorn::parse_secret_key_text(identity->secret_key.view());
  ASSERT_TRUE(seed);
  EXPECT_EQ(crypto::ed25519_public_key(seed->bytes()), *public_key);
  // Re-encoding the seed with its public key must reproduce the secret text exactly.
  EXPECT_EQ(vorn::secret_key_text(seed->bytes(), *public_key).view(), identity->secret_key.view());
}

TEST(NewIdentity, TwoIdentitiesDiffer) {
  const auto first = new_identity();
  const auto second = new_identity();
  ASSERT_TRUE(first && second);
  EXPECT_NE(first->account.account_id, second->account.account_id);
  EXPECT_NE(first->account.public_key, second->account.public_key);
  EXPECT_NE(first->secret_key.view(), second->secret_key.view());
}

}  // namespace
}  // namespace tarnwick::core
