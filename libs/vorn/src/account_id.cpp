/*
 * Checks account ids and builds implicit ids from public keys. account_id_fault returns the first
 * broken rule as a fixed text, and validate_account_id pairs that text with a copy of the id in
 * AccountIdError.
 */
#include "tarnwick/vorn/account_id.hpp"

#include <algorithm>
#include <cstddef>
#include <optional>

namespace tarnwick::vorn {

namespace {

constexpr std::size_t kMinLength = 2;
constexpr std::size_t kMaxLength = 64;

bool is_alphanumeric(char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); }

bool is_allowed(char c) { return is_alphanumeric(c) || c == '_' || c == '-'; }

// Rules are tried in this order, so "Alice" reports the ends rule, not the character rule.
std::optional<std::string_view> segment_fault(std::string_view segment) {
  if (segment.empty()) return "empty segment (leading/trailing/double dot)";
  if (!is_alphanumeric(segment.front()) || !is_alphanumeric(segment.back())) {
    return "segment must start and end alphanumeric";
  }
  if (!std::ranges::all_of(segment, is_allowed)) return "only [a-z0-9_-] and `.` allowed";
  return std::nullopt;
}

std::optional<std::string_view> account_id_fault(std::string_view id) {
  if (id.size() < kMinLength || id.size() > kMaxLength) return "length must be 2..=64";
  std::size_t start = 0;
  while (true) {
    const std::size_t dot = id.find('.', start);
    // With no dot left, dot - start is a huge count and substr takes the rest of the id as the
    // last segment; "ok.a..b" stops at its empty third segment.
    const auto fault = segment_fault(id.substr(start, dot - start));
    if (fault || dot == std::string_view::npos) return fault;
    start = dot + 1;
  }
}

}  // namespace

std::string AccountIdError::text() const {
  return "invalid VORN account id `" + id + "`: " + std::string(reason);
}

std::expected<std::string, AccountIdError> validate_account_id(std::string_view id) {
  if (const auto fault = account_id_fault(id)) {
    return std::unexpected(AccountIdError{std::string(id), *fault});
  }
  return std::string(id);
}

// High nibble first, in lowercase: byte 0xd7 gives "d7", and the 64 characters pass
// validate_account_id.
std::string implicit_account_id(std::span<const std::uint8_t, 32> public_key) {
  static constexpr std::string_view kHexDigits = "0123456789abcdef";
  std::string id;
  id.reserve(2 * public_key.size());
  for (const std::uint8_t byte : public_key) {
    id.push_back(kHexDigits[byte >> 4]);
    id.push_back(kHexDigits[byte & 0x0f]);
  }
  return id;
}

}  // namespace tarnwick::vorn
