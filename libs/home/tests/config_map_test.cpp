/*
 * Tests parse_config_text under two syntaxes: the shared one, and a node-like one that keeps
 * reading after a section heading and leaves single quotes in place. Also checks the key order
 * format_config_text writes and how read_config_map reports missing, non-UTF-8 and folder paths.
 */
#include "tarnwick/home/config_map.hpp"

#include <gtest/gtest.h>

#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::home {
namespace {

// Both flags are off; the shared results below show kSharedConfigSyntax stopping at "[section]"
// and stripping single quotes.
constexpr ConfigSyntax kNodeLikeSyntax{.section_heading_ends_entries = false,
                                       .strip_single_quotes = false};

TEST(ParseConfigText, ReadsEntryLines) {
  const struct {
    std::string text;
    ConfigMap shared, node_like;
  } cases[] = {
      {"target = \"wss://c.example/ws\"\n",
       {{"target", "wss://c.example/ws"}},
       {{"target", "wss://c.example/ws"}}},
      {"# header\n\n  key=value  \r\nno equals sign\nlast = \"x\"",
       {{"key", "value"}, {"last", "x"}},
       {{"key", "value"}, {"last", "x"}}},
      {"a = 'local'\n", {{"a", "local"}}, {{"a", "'local'"}}},
      {"a = \"'\"\"\n", {{"a", ""}}, {{"a", "'"}}},
      {"a = \" 8 \"\n", {{"a", " 8 "}}, {{"a", " 8 "}}},
      {"a = \"local\" # note\n", {{"a", "local\" # note"}}, {{"a", "local\" # note"}}},
      {"a = 1\n# between\na = 2\n", {{"a", "2"}}, {{"a", "2"}}},
      {" = empty key\nk = a=b\n",
       {{"", "empty key"}, {"k", "a=b"}},
       {{"", "empty key"}, {"k", "a=b"}}},
      {"a = 1\n[section]\nb = 2\n", {{"a", "1"}}, {{"a", "1"}, {"b", "2"}}},
      {"\uFEFFtarget = local\n", {{"\uFEFFtarget", "local"}}, {{"\uFEFFtarget", "local"}}},
  };
  // The cases show that lines without '=' and '#' lines are skipped, keys and values are trimmed,
  // a trailing "# note" is kept as part of the value, a later duplicate key wins, an empty key is
  // allowed, and a leading BOM stays in the key.
  for (const auto& c : cases) {
    EXPECT_EQ(parse_config_text(c.text, kSharedConfigSyntax), c.shared) << c.text;
    EXPECT_EQ(parse_config_text(c.text, kNodeLikeSyntax), c.node_like) << c.text;
  }
}

TEST(FormatConfigText, WritesHeaderThenEntriesInByteOrder) {
  const ConfigMap entries{{"\u00E9t\u00E9", "x"}, {"b", ""}, {"B", "it's"}, {"a.b", "1"}};
  // Keys are sorted by byte value: "B" (0x42) < "a.b" < "b" < "été" (0xC3 lead byte). Every value
  // is double-quoted, even an empty one.
  EXPECT_EQ(format_config_text("# head", entries),
            "# head\nB = \"it's\"\na.b = \"1\"\nb = \"\"\n\u00E9t\u00E9 = \"x\"\n");
}

TEST(ReadConfigMap, MissingFileIsEmptyAndOtherFailuresAreErrors) {
  testing::TempDir dir;
  const auto missing = read_config_map(dir.path() / "config.toml");
  ASSERT_TRUE(missing);
  // A missing file is an empty map, not an error.
  EXPECT_TRUE(missing->empty());

  testing::write_file(dir.path() / "latin1.toml", "city = \"K\xF6ln\"\n");
  const auto not_utf8 = read_config_map(dir.path() / "latin1.toml");
  ASSERT_FALSE(not_utf8);
  // The Latin-1 byte 0xF6 is not valid UTF-8.
  EXPECT_EQ(not_utf8.error().code(), std::errc::illegal_byte_sequence);

  const auto folder = read_config_map(dir.path());
  ASSERT_FALSE(folder);
  EXPECT_EQ(folder.error().code(), std::errc::is_a_directory);
}

}  // namespace
}  // namespace tarnwick::home
