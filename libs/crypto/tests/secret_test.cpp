/*
 * Checks that secrets are zeroed when released and keep their text across growth, copies and
 * moves. The release tests build the object in a local byte buffer with placement new and call the
 * destructor by hand, so the bytes can still be read afterwards.
 */
#include "tarnwick/crypto/secret.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <new>
#include <string>
#include <string_view>
#include <utility>

namespace tarnwick::crypto {
namespace {

TEST(SecretArray, ZeroedWhenReleased) {
  alignas(SecretArray<32>) unsigned char storage[sizeof(SecretArray<32>)];
  auto* secret = new (storage) SecretArray<32>();
  std::ranges::fill(secret->bytes(), 0xab);
  secret->~SecretArray();
  // After the destructor every byte of the object's storage must be zero, not just the bytes in
  // use.
  EXPECT_TRUE(std::ranges::all_of(storage, [](unsigned char b) { return b == 0; }));
}

TEST(SecretString, InlineTextIsZeroedWhenReleased) {
  // A short text lives inside the object itself, where no allocator sees it.
  alignas(SecretString) unsigned char storage[sizeof(SecretString)];
  // A short text sits in the inline buffer, so only SecretString's own wiping can clear it.
  auto* secret = new (storage) SecretString("tiny-secret");
  ASSERT_EQ(secret->view(), "tiny-secret");
  secret->~SecretString();
  const std::string_view left(reinterpret_cast<const char*>(storage), sizeof storage);
  EXPECT_EQ(left.find("tiny"), std::string_view::npos);
  EXPECT_EQ(left.find("secret"), std::string_view::npos);
}

// The text grows to 8 + 20 × 4 + 1 = 89 characters, past any inline buffer, so append has to
// reserve more room several times.
TEST(SecretString, KeepsItsTextAcrossGrowthCopiesAndMoves) {
  std::string want = "ed25519:";
  SecretString text("ed25519:");
  for (int i = 0; i < 20; ++i) {
    text.append("abcd");
    want += "abcd";
  }
  text.push_back('!');
  want += '!';
  EXPECT_EQ(text.view(), want);

  SecretString copy = text;
  SecretString moved = std::move(text);
  EXPECT_EQ(copy.view(), want);
  EXPECT_EQ(moved.view(), want);

  SecretString assigned("x");
  assigned = copy;
  EXPECT_EQ(assigned.view(), want);
  // The temporary is assigned by move, which wipes the old 89-character buffer before taking over
  // the new one.
  assigned = SecretString("y");
  EXPECT_EQ(assigned.view(), "y");
  EXPECT_STREQ(assigned.c_str(), "y");
}

}  // namespace
}  // namespace tarnwick::crypto
