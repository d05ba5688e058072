#include "tarnwick/home/quote.hpp"

#include <gtest/gtest.h>

namespace tarnwick::home {
namespace {

TEST(QuoteText, EscapesWhatDoesNotPrintAndKeepsTheRest) {
  const struct {
    std::string text, quoted;
  } cases[] = {
      {"", R"("")"},
      {"local host", R"("local host")"},
      {R"(a\b)", R"("a\\b")"},
      {"say \"hi\"", R"("say \"hi\"")"},
      {"it's", R"("it's")"},
      {std::string("\0\t\r\n", 4), R"("\0\t\r\n")"},
      {"\x1B[0m\x7F", R"("\u{1b}[0m\u{7f}")"},
      {"\uFEFFtarget", R"("\u{feff}target")"},                // format character
      {"e\u0301", R"("e\u{301}")"},                           // combining mark
      {"\u00A0\u2028\u3000", R"("\u{a0}\u{2028}\u{3000}")"},  // separators other than space
      {"\uE000\u0378", R"("\u{e000}\u{378}")"},               // private use, unassigned
      {"caf\u00E9 \u65E5\u672C \U0001F600", "\"caf\u00E9 \u65E5\u672C \U0001F600\""},
      {"a\xFF\xE2\x82", R"("a\xff\xe2\x82")"},  // bytes that are not UTF-8
  };
  for (const auto& c : cases) EXPECT_EQ(quote_text(c.text), c.quoted) << c.text;
}

}  // namespace
}  // namespace tarnwick::home
