/*
 * Checks the sha256 function against three fixed inputs by hashing each text's bytes and comparing
 * the lowercase hex of the digest with an expected string.
 */
#include "tarnwick/crypto/sha256.hpp"

#include <gtest/gtest.h>

#include <span>
#include <string_view>

#include "tarnwick/crypto/test_hex.hpp"

namespace tarnwick::crypto {
namespace {

// Views the text's characters as bytes without copying them; the empty text gives an empty span.
Sha256Digest sha256_of(std::string_view text) {
  return sha256(std::span(reinterpret_cast<const std::uint8_t*>(text.data()), text.size()));
}

TEST(Sha256, MatchesFips180Examples) {
  EXPECT_EQ(testing::to_hex(sha256_of("")),
            "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(testing::to_hex(sha256_of("abc")),
            "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  EXPECT_EQ(testing::to_hex(sha256_of("abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq")),
            "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
}

}  // namespace
}  // namespace tarnwick::crypto
