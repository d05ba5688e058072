/*
 * Checks base58_encode and base58_decode against known vectors in both directions, and checks that
 * text outside the alphabet decodes to nothing.
 */
#include "tarnwick/vorn/base58.hpp"

#include <gtest/gtest.h>

#include <string_view>
#include <vector>

#include "tarnwick/crypto/test_hex.hpp"

namespace tarnwick::vorn {
namespace {

using crypto::testing::from_hex;

struct Base58Case {
  std::string_view hex;
  std::string_view text;
};

// Leading 00 bytes pair with leading "1"s, and the empty input pairs with the empty text.
constexpr Base58Case kCases[] = {
    {"", ""},
    {"00", "1"},
    {"0000", "11"},
    {"61", "2g"},
    {"626262", "a3gV"},
    {"516b6fcd0f", "ABnLTmg"},
    {"0000287fb4cd", "11233QC4"},
    {"00eb15231dfceb60925886b67d065299925915aeb172c06647", "1NS17iag9jJgTHD1VXjvLCEnZuQ3rJDE9L"},
    // Every character of the alphabet once, in order.
    {"000111d38e5fc9071ffcd20b4a763cc9ae4f252bb4e48fd66a835e252ada93ff480d6dd43dc62a641155a5",
     "123456789ABCDEFGHJKLMNPQRSTUVWXYZabcdefghijkmnopqrstuvwxyz"},
};

TEST(Base58, EncodesAndDecodesKnownVectors) {
  for (const auto& [hex, text] : kCases) {
    SCOPED_TRACE(text);
    const auto bytes = from_hex(hex);
    EXPECT_EQ(base58_encode(bytes).view(), text);
    const auto decoded = base58_decode(text);
    ASSERT_TRUE(decoded);
    // The decoded bytes are secret-typed, so they are copied into a plain vector for the
    // comparison.
    EXPECT_EQ(std::vector<std::uint8_t>(decoded->begin(), decoded->end()), bytes);
  }
}

TEST(Base58, CharactersOutsideTheAlphabetGiveNone) {
  // "0", "O", "I" and "l" are not in the alphabet; the other cases add whitespace, punctuation or
  // bytes above 0x7f next to valid digits.
  for (const std::string_view text :
       {"0", "O", "I", "l", " 2g", "2g\n", "2g:", "a+b", "\xc3\xa9"}) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base58_decode(text));
  }
}

}  // namespace
}  // namespace tarnwick::vorn
