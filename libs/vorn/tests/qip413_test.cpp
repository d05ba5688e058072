/*
 * Tests the QIP-413 payload layout byte by byte and its length for varied field sizes. Also checks
 * fixed SHA-256 digests with and without a callback URL, and the refusal of a text whose length
 * does not fit in a u32, both from the serializer and through qip413_hash's context.
 */
#include "tarnwick/vorn/qip413.hpp"

#include <gtest/gtest.h>
#include <sys/mman.h>

#include <cstdint>
#include <numeric>
#include <string>

#include "tarnwick/crypto/test_hex.hpp"

namespace tarnwick::vorn {
namespace {

using crypto::testing::from_hex;
using crypto::testing::to_hex;

// Nonce bytes run from 0 to 31, so the nonce shows in the hex as 000102...1f.
std::array<std::uint8_t, 32> counting_nonce() {
  std::array<std::uint8_t, 32> nonce{};
  std::iota(nonce.begin(), nonce.end(), std::uint8_t{0});
  return nonce;
}

Qip413Payload fixture(std::optional<std::string_view> callback_url) {
  return {.message = "hi",
          .nonce = counting_nonce(),
          .recipient = "coord",
          .callback_url = callback_url};
}

TEST(Qip413, SerializesTheWholeLayout) {
  const auto bytes = serialize_qip413_payload(fixture("cb"));
  ASSERT_TRUE(bytes);
  // One line per field in write order: tag, message length and bytes, nonce, recipient length and
  // bytes, option flag, then callback length and bytes.
  EXPECT_EQ(to_hex(*bytes),
            "9d010080"  // tag 2^31 + 413
            "02000000"
            "6869"
            "000102030405060708090a0b0c0d0e0f101112131415161718191a1b1c1d1e1f"
            "05000000"
            "636f6f7264"
            "01"
            "02000000"
            "6362");
}

TEST(Qip413, LengthFollowsTheFieldSizes) {
  struct Case {
    std::string_view message;
    std::string_view recipient;
    std::optional<std::string_view> callback_url;
    std::size_t size;
  };
  const std::string long_message(3000, 'm');  // outgrows the first buffer
  // Each size is 45 fixed bytes (tag, two lengths, nonce and option flag) plus the text bytes,
  // with 4 more for a present callback's length.
  const Case cases[] = {
      {"hi", "coord", std::nullopt, 45 + 2 + 5},
      {"hi", "coord", "https://x.test/cb", 49 + 2 + 5 + 17},
      {"", "", std::nullopt, 45},
      {"", "", "", 49},  // an empty callback URL is present: 1 and a zero length
      {"h\xc3\xa9", "r", std::nullopt, 45 + 3 + 1},  // UTF-8 bytes, not characters
      {long_message, "coord", std::nullopt, 45 + 3000 + 5},
  };
  for (const auto& [message, recipient, callback_url, size] : cases) {
    SCOPED_TRACE(size);
    const auto bytes = serialize_qip413_payload(
        {.message = message, .recipient = recipient, .callback_url = callback_url});
    ASSERT_TRUE(bytes);
    ASSERT_EQ(bytes->size(), size);
    EXPECT_EQ(to_hex(std::span(*bytes).first(4)), "9d010080");
    // The option flag follows tag 4, message length 4, the message, nonce 32, recipient length 4
    // and the recipient, so its offset is 44 + message + recipient.
    EXPECT_EQ((*bytes)[44 + message.size() + recipient.size()], callback_url ? 1 : 0);
  }
}

TEST(Qip413, EmptyCallbackUrlEndsWithAZeroLength) {
  const auto bytes = serialize_qip413_payload(fixture(""));
  ASSERT_TRUE(bytes);
  // The last five bytes are the presence flag 1 and a u32 length of zero.
  EXPECT_EQ(to_hex(std::span(*bytes).last(5)), "0100000000");
}

TEST(Qip413, HashIsSha256OfThePayload) {
  const auto nonce = counting_nonce();
  const auto with_callback = qip413_hash("hi", nonce, "coord", "cb");
  const auto without = qip413_hash("hi", nonce, "coord", std::nullopt);
  ASSERT_TRUE(with_callback && without);
  EXPECT_EQ(to_hex(*with_callback),
            "2c2b8f2b2712e6d6a21d2555dad1b68742afaba1d041ea30631fe42a28b8d95c");
  EXPECT_EQ(to_hex(*without), "91c932a3b697e150cbd2ff3b9b2ff7def39d3a1e0bad9d6213c39ffc6f871be8");
}

TEST(Qip413, TextTooLongForItsLengthIsRefused) {
  // 4 GiB of untouched, unreserved zero pages: long enough, and never copied.
  constexpr std::size_t kSize = std::size_t{1} << 32;
  void* pages = mmap(nullptr, kSize, PROT_READ, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
  ASSERT_NE(pages, MAP_FAILED);
  const std::string_view huge(static_cast<const char*>(pages), kSize);

  const auto bytes =
      serialize_qip413_payload({.message = "", .recipient = huge, .callback_url = std::nullopt});
  ASSERT_FALSE(bytes);
  EXPECT_EQ(bytes.error().kind(), ErrorKind::invalid_input);

  // Here the huge text is the callback URL, so the refusal goes through optional_text. The error
  // text is only the context, with the writer's error kept as its cause.
  const auto digest = qip413_hash("hi", counting_nonce(), "coord", huge);
  ASSERT_FALSE(digest);
  EXPECT_EQ(digest.error().text(), "tavel-serialize QIP-413 payload");
  ASSERT_NE(digest.error().cause(), nullptr);
  EXPECT_EQ(digest.error().cause()->kind(), ErrorKind::invalid_input);

  munmap(pages, kSize);
}

}  // namespace
}  // namespace tarnwick::vorn
