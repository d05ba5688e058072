/*
 * Table tests for check_config_value and check_target. Values are trimmed of Unicode white space
 * at both ends, then refused when empty or when they hold a quote or a control character. A target
 * is accepted as "local" or "global" with exact letter case, or as URL-like text. Every refusal is
 * an invalid_input error.
 */
#include "tarnwick/home/config_checks.hpp"

#include <gtest/gtest.h>

namespace tarnwick::home {
namespace {

TEST(CheckConfigValue, TrimsAndRefusesEmptyQuotedOrControlText) {
  const struct {
    std::string text;
    std::optional<std::string> result;
  } cases[] = {
      {"  wss://c.example/ws\u00A0", "wss://c.example/ws"},
      {"Kyiv", "Kyiv"},
      {" \u3000 ", std::nullopt},
      {"", std::nullopt},
      {"it's", std::nullopt},
      {"\"x\"", std::nullopt},
      {"a\nb", std::nullopt},
      {"a\u0090b", std::nullopt},
  };
  // U+00A0 is trimmed as white space, while U+0090 is a C1 control and is refused.
  for (const auto& c : cases) EXPECT_EQ(check_config_value(c.text), c.result) << c.text;
}

TEST(CheckTarget, AcceptsLocalGlobalAndUrls) {
  const struct {
    std::string text, target;
  } cases[] = {
      {"local", "local"},
      {"  global\t", "global"},
      {"wss://coord.example:443/ws", "wss://coord.example:443/ws"},
      {"ftp://files.example", "ftp://files.example"},
      {"not really ://", "not really ://"},
  };
  // In these cases, text containing "://" passes unchanged, even when it is not a real URL.
  for (const auto& c : cases) EXPECT_EQ(check_target(c.text).value(), c.target) << c.text;
}

TEST(CheckTarget, RefusesEverythingElseWithItsText) {
  const struct {
    std::string text, error;
  } cases[] = {
      {"Local", "invalid target \"Local\": expected local, global, or a URL"},
      {"GLOBAL", "invalid target \"GLOBAL\": expected local, global, or a URL"},
      {"   ", "invalid target \"\": expected local, global, or a URL"},
      {R"(C:\node)", R"(invalid target "C:\\node": expected local, global, or a URL)"},
      {"\u200Blocal", R"(invalid target "\u{200b}local": expected local, global, or a URL)"},
      {"'local'", "config values must not contain quotes or control characters"},
      {"wss://a\nb", "config values must not contain quotes or control characters"},
  };
  for (const auto& c : cases) {
    const auto result = check_target(c.text);
    ASSERT_FALSE(result) << c.text;
    EXPECT_EQ(result.error().text(), c.error);
    EXPECT_EQ(result.error().kind(), ErrorKind::invalid_input);
  }
}

}  // namespace
}  // namespace tarnwick::home
