/*
 * Tests a reader that splits a byte stream into lines under a length limit. feed returns the
 * complete lines so far plus a failed flag. finish returns an empty outer optional when the
 * leftover bytes fail; otherwise it returns the last unterminated line, or an empty inner optional
 * when nothing is left.
 */
#include "tarnwick/desktop/status_line_reader.hpp"

#include <gtest/gtest.h>

namespace tarnwick::desktop {
namespace {

using Lines = std::vector<std::string>;

// Only \n ends a line. A \r just before it is dropped, while a lone \r stays inside the line.
TEST(StatusLineReader, SplitsAcrossChunksAndDropsLineEnds) {
  StatusLineReader reader(64);
  auto first = reader.feed("ab");
  EXPECT_TRUE(first.lines.empty());
  auto second = reader.feed("c\r\n\nde\rf\n");
  EXPECT_FALSE(second.failed);
  EXPECT_EQ(second.lines, (Lines{"abc", "", "de\rf"}));
  EXPECT_EQ(reader.feed("tail").lines, Lines{});
  EXPECT_EQ(reader.finish(), std::optional(std::optional<std::string>("tail")));
}

TEST(StatusLineReader, EmptyEndGivesNoLine) {
  StatusLineReader reader(64);
  reader.feed("x\n");
  const auto last = reader.finish();
  ASSERT_TRUE(last.has_value());
  EXPECT_FALSE(last->has_value());
}

// With a limit of 8, an 8-byte line passes and 9 bytes fail.
TEST(StatusLineReader, OverlongLineFailsAfterTheLinesBeforeIt) {
  StatusLineReader reader(8);
  const auto fed = reader.feed("12345678\n123456789");
  EXPECT_EQ(fed.lines, Lines{"12345678"});
  EXPECT_TRUE(fed.failed);
}

// The limit applies to the buffered partial line, not to each 100-byte chunk.
TEST(StatusLineReader, OverlongLineFailsAcrossManyChunks) {
  StatusLineReader reader(1000);
  bool failed = false;
  for (int i = 0; i < 20 && !failed; ++i) failed = reader.feed(std::string(100, 'a')).failed;
  EXPECT_TRUE(failed);
}

// No line after the invalid byte is returned. A truncated sequence left at finish fails as well.
TEST(StatusLineReader, InvalidUtf8FailsTheConnection) {
  StatusLineReader reader(64);
  const auto fed = reader.feed("ok\n\xff\nlater\n");
  EXPECT_EQ(fed.lines, Lines{"ok"});
  EXPECT_TRUE(fed.failed);

  StatusLineReader at_end(64);
  at_end.feed("\xc3");
  EXPECT_FALSE(at_end.finish().has_value());
}

}  // namespace
}  // namespace tarnwick::desktop
