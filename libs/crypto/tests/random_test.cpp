#include "tarnwick/crypto/random.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace tarnwick::crypto {
namespace {

// Two equal 32-byte draws from a working source are practically impossible.
TEST(Random32, TwoDrawsDiffer) {
  const auto first = random_32();
  const auto second = random_32();
  ASSERT_TRUE(first && second);
  EXPECT_FALSE(std::ranges::equal(first->bytes(), second->bytes()));
}

TEST(Random32, FailingSourceIsReportedNotAborted) {
  const auto result = detail::random_32_from([](void*, std::size_t, unsigned) -> ssize_t {
    errno = ENOSYS;
    return -1;
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "OS RNG unavailable");
  EXPECT_EQ(result.error().code(), std::errc::function_not_supported);
}

TEST(Random32, ShortReadIsAFailure) {
  const auto result = detail::random_32_from([](void* buffer, std::size_t, unsigned) -> ssize_t {
    // Only 16 of 32 bytes are filled, so the count check must refuse the result.
    std::memset(buffer, 0x5a, 16);
    return 16;
  });
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error().text(), "OS RNG unavailable");
}

TEST(Random32, InterruptedCallIsRepeated) {
  // The counter is static because a captureless lambda cannot capture a local. It is reset so that
  // running the test again starts at zero.
  static int calls = 0;
  calls = 0;
  const auto result =
      detail::random_32_from([](void* buffer, std::size_t length, unsigned) -> ssize_t {
        if (++calls == 1) {
          errno = EINTR;
          return -1;
        }
        std::memset(buffer, 0x5a, length);
        return static_cast<ssize_t>(length);
      });
  ASSERT_TRUE(result);
  EXPECT_EQ(calls, 2);
  EXPECT_TRUE(std::ranges::all_of(result->bytes(), [](std::uint8_t b) { return b == 0x5a; }));
}

}  // namespace
}  // namespace tarnwick::crypto
