#include "tarnwick/crypto/base64.hpp"

#include <gtest/gtest.h>

#include <string>
#include <string_view>
#include <vector>

namespace tarnwick::crypto {
namespace {

std::vector<std::uint8_t> bytes_of(std::string_view text) { return {text.begin(), text.end()}; }

TEST(Base64, Rfc4648Examples) {
  const std::pair<std::string_view, std::string_view> cases[] = {
      {"", ""},
      {"f", "Zg=="},
      {"fo", "Zm8="},
      {"foo", "Zm9v"},
      {"foob", "Zm9vYg=="},
      {"fooba", "Zm9vYmE="},
      {"foobar", "Zm9vYmFy"},
  };
  for (const auto& [plain, encoded] : cases) {
    SCOPED_TRACE(encoded);
    EXPECT_EQ(base64_encode(bytes_of(plain)), encoded);
    EXPECT_EQ(base64_decode(encoded), bytes_of(plain));
  }
}

TEST(Base64, UsesPlusAndSlash) {
  EXPECT_EQ(base64_encode(std::vector<std::uint8_t>{0xfb, 0xff}), "+/8=");
  EXPECT_EQ(base64_decode("+/8="), (std::vector<std::uint8_t>{0xfb, 0xff}));
}

TEST(Base64, DecoderRefusesNonCanonicalText) {
  for (const std::string_view text : {
           "Zm8",       // missing padding
           "Zm8==",     // too much padding
           "Zm9=",      // the unused low bits of the last character are not zero
           "-_8=",      // URL-safe alphabet
           "Zm 8=",     // inner white space
           "Zm8=\n",    // trailing line break
           " Zm8=",     // leading space
           "Zm8=Zm8=",  // data after padding
           "=",
           "Zm\xc7\xad",  // bytes above 0x7F, which libsodium reads as alphabet characters
           "\xffm8=",
       }) {
    SCOPED_TRACE(text);
    EXPECT_FALSE(base64_decode(text));
  }
}

}  // namespace
}  // namespace tarnwick::crypto
