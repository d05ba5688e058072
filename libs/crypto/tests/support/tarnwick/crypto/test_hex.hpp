/*
 * Converts between hex text and bytes for test fixtures. from_hex drops spaces, then turns each
 * pair of digits into one byte, high digit first. from_hex_array wraps it and insists on an exact
 * byte count. to_hex goes the other way, in lowercase and with no separators.
 */
#pragma once

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

// Hex written fixtures for tests.
namespace tarnwick::crypto::testing {

inline std::vector<std::uint8_t> from_hex(std::string_view hex) {
  const auto nibble = [](char c) -> std::uint8_t {
    if (c >= '0' && c <= '9') return static_cast<std::uint8_t>(c - '0');
    if (c >= 'a' && c <= 'f') return static_cast<std::uint8_t>(c - 'a' + 10);
    if (c >= 'A' && c <= 'F') return static_cast<std::uint8_t>(c - 'A' + 10);
    throw std::invalid_argument("not a hex digit");
  };
  std::string digits;  // spaces may group the digits
  for (const char c : hex) {
    if (c != ' ') digits.push_back(c);
  }
  // Checked after the spaces are dropped, so "a b" counts as two digits and gives one byte.
  if (digits.size() % 2 != 0) throw std::invalid_argument("odd number of hex digits");
  std::vector<std::uint8_t> bytes;
  for (std::size_t i = 0; i < digits.size(); i += 2) {
    // Example: "3F" gives 3 << 4 | 15 = 0x3f; both cases of letter are accepted.
    bytes.push_back(static_cast<std::uint8_t>(nibble(digits[i]) << 4 | nibble(digits[i + 1])));
  }
  return bytes;
}

template <std::size_t N>
std::array<std::uint8_t, N> from_hex_array(std::string_view hex) {
  const auto bytes = from_hex(hex);
  if (bytes.size() != N) throw std::invalid_argument("wrong length of hex fixture");
  std::array<std::uint8_t, N> array{};
  std::copy(bytes.begin(), bytes.end(), array.begin());
  return array;
}

inline std::string to_hex(std::span<const std::uint8_t> bytes) {
  static constexpr char digits[] = "0123456789abcdef";
  std::string hex;
  for (const std::uint8_t b : bytes) {
    hex.push_back(digits[b >> 4]);
    hex.push_back(digits[b & 0x0f]);
  }
  return hex;
}

}  // namespace tarnwick::crypto::testing
