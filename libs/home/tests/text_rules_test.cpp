/*
 * Tests the text rules. is_white_space recognises exactly 25 code points, and trim_white_space
 * strips them from both ends of UTF-8 text. has_quote_or_control flags quotes, C0 and C1 controls,
 * and DEL. Also checks strict UTF-8 validity and lossy replacement.
 */
#include "tarnwick/home/text_rules.hpp"

#include <gtest/gtest.h>

#include <string>

#include "tarnwick/home/utf8.hpp"

namespace tarnwick::home {
namespace {

TEST(WhiteSpace, ExactlyTheTwentyFiveWhiteSpaceCharacters) {
  int count = 0;
  // Scans all 0x110000 code points, surrogates included; char32_t can hold 0x110000, so the loop
  // ends.
  for (char32_t c = 0; c <= 0x10FFFF; ++c) count += is_white_space(c) ? 1 : 0;
  EXPECT_EQ(count, 25);
  for (char32_t c : {U'\t', U'\r', U'\x0B', U' ', U'\u0085', U'\u00A0', U'\u1680', U'\u2000',
                     U'\u200A', U'\u2028', U'\u2029', U'\u202F', U'\u205F', U'\u3000'}) {
    EXPECT_TRUE(is_white_space(c)) << static_cast<unsigned>(c);
  }
  // Look like blanks but are not White_Space.
  for (char32_t c : {U'\u180E', U'\u200B', U'\uFEFF', U'\u001C'}) {
    // U+001C is excluded even though some libraries count it as a blank.
    EXPECT_FALSE(is_white_space(c)) << static_cast<unsigned>(c);
  }
}

TEST(WhiteSpace, TrimRemovesMultiByteBlanksAtBothEndsOnly) {
  const struct {
    std::string text, trimmed;
  } cases[] = {
      {"", ""},
      {" \t\r\n", ""},
      {"\u3000 a \u00A0b\u2029\r\n", "a \u00A0b"},
      {"\u200Bword\uFEFF", "\u200Bword\uFEFF"},
      {"\u00E9", "\u00E9"},
      {" \xFF ", "\xFF"},          // an invalid byte is kept and stops the trim
      {"a\xE3\x80", "a\xE3\x80"},  // a truncated U+3000 is not a blank
  };
  // Trimming stops at the first code point from each end that is not white space. An invalid byte
  // or a truncated sequence counts as such a stop and is kept as it is.
  for (const auto& c : cases) EXPECT_EQ(trim_white_space(c.text), c.trimmed) << c.text;
}

TEST(WhiteSpace, QuotesAndControlCharactersAreFound) {
  const struct {
    std::string text;
    bool found;
  } cases[] = {
      {"wss://example.org/ws", false},
      {"", false},
      {"caf\u00E9 \u00A0", false},
      {"a\"b", true},
      {"it's", true},
      {"a\tb", true},
      {std::string("a\0b", 3), true},
      {"\x7F", true},
      {"\u0085", true},
      {"\u009F", true},
      {"\u00A0", false},
      {"\xC2", false},
  };
  // U+0085 is flagged as a C1 control although it is also white space. A lone 0xC2 lead byte is
  // not flagged.
  for (const auto& c : cases) EXPECT_EQ(has_quote_or_control(c.text), c.found) << c.text;
}

TEST(Utf8, ValidityFollowsTheStrictDefinition) {
  const struct {
    std::string text;
    bool valid;
  } cases[] = {
      {"plain", true},
      {"\u00E9\u20AC\U0001F600", true},
      {"\xC0\x80", false},          // overlong NUL
      {"\xED\xA0\x80", false},      // surrogate
      {"\xF4\x90\x80\x80", false},  // above U+10FFFF
      {"\xE2\x82", false},          // truncated
      {"\x80", false},              // lone continuation byte
  };
  // Example: "\xF4\x90\x80\x80" decodes to 0x110000, above the 0x10FFFF limit.
  for (const auto& c : cases) EXPECT_EQ(is_valid_utf8(c.text), c.valid) << c.text;
}

TEST(Utf8, LossyConversionReplacesOnlyTheBadBytes) {
  EXPECT_EQ(to_utf8_lossy("/opt/caf\u00E9/bin"), "/opt/caf\u00E9/bin");
  // The lead byte 0xE9 asks for three bytes, but '/' is not a continuation byte, so only 0xE9 is
  // replaced and "/bin" survives.
  EXPECT_EQ(to_utf8_lossy("/opt/caf\xE9/bin"), "/opt/caf\uFFFD/bin");
  // 0xFF and 0xFE match no lead pattern, so each becomes its own U+FFFD.
  EXPECT_EQ(to_utf8_lossy("\xFF\xFE"), "\uFFFD\uFFFD");
}

}  // namespace
}  // namespace tarnwick::home
