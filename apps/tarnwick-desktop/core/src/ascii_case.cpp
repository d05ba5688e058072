/*
 * Case-folds only the bytes A–Z and leaves every other byte, UTF-8 ones included, as it is, so
 * results never depend on the locale.
 */
#include "ascii_case.hpp"

#include <algorithm>

namespace tarnwick::core {
namespace {

char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

std::string ascii_lowercase(std::string_view text) {
  std::string lower(text);
  std::ranges::transform(lower, lower.begin(), ascii_lower);
  return lower;
}

bool equals_ignoring_ascii_case(std::string_view a, std::string_view b) {
  // ranges::equal also compares lengths, so texts of different length are never equal.
  return std::ranges::equal(a, b, [](char x, char y) { return ascii_lower(x) == ascii_lower(y); });
}

}  // namespace tarnwick::core
