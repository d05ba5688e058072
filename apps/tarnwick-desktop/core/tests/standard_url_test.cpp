/*
 * Checks standard_url_text against pairs of input and expected text. In a special scheme's path,
 * query and fragment, spaces, quotes, control bytes and non-ASCII characters are percent-encoded
 * and existing escapes are kept. Backslashes become slashes, and outer whitespace and embedded
 * tabs and line breaks are dropped. A non-special scheme, the authority and a text without a
 * scheme come back unchanged.
 */
#include "tarnwick/core/standard_url.hpp"

#include <gtest/gtest.h>

#include <string>

namespace tarnwick::core {
namespace {

TEST(StandardUrlText, EncodesWhatTheUrlStandardEncodes) {
  // The third input is built with an explicit length of 23 (19 characters up to "a", then four
  // bytes) so its embedded NUL byte stays in the string instead of ending the literal.
  const struct {
    std::string url, read;
  } cases[] = {
      {"https://c.example/v1/a b", "https://c.example/v1/a%20b"},
      {"https://c.example/v1/\"<>`{}|^[]", "https://c.example/v1/%22%3C%3E%60%7B%7D|^[]"},
      {std::string("https://c.example/a\x01\x7f\0z", 23), "https://c.example/a%01%7F%00z"},
      {"https://c.example/caf\u00e9", "https://c.example/caf%C3%A9"},
      {"https://c.example/v1/100%25/%zz", "https://c.example/v1/100%25/%zz"},
      {"https://c.example/a\\b", "https://c.example/a/b"},
      {"https://c.example\\@10.0.0.1/", "https://c.example/@10.0.0.1/"},
      // "?" and "#" keep their meaning; the query and the fragment have sets of their own.
      {"https://c.example/p q?a b&c='d'`{}#e f`'",
       "https://c.example/p%20q?a%20b&c=%27d%27`{}#e%20f%60'"},
      {"https://c.example/p?q?#a#b", "https://c.example/p?q?#a#b"},
      {"https://c.example?a b", "https://c.example?a%20b"},
      {"https://c.example#a b", "https://c.example#a%20b"},
      {" \x01https://c.example/a\t\r\nb c \x1f ", "https://c.example/ab%20c"},
      {"foo://h/a\\b?c'd", "foo://h/a\\b?c'd"},
      // The authority is left to the host's own rules.
      {"https://us er@c.example", "https://us er@c.example"},
      {"https://c.example", "https://c.example"},
      {"local host", "local host"},
  };
  // Each failure prints its input URL, so the failing row can be found.
  for (const auto& c : cases) {
    EXPECT_EQ(standard_url_text(c.url), c.read) << c.url;
  }
}

}  // namespace
}  // namespace tarnwick::core
