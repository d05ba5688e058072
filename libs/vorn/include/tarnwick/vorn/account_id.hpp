#pragma once

#include <cstdint>
#include <expected>
#include <span>
#include <string>
#include <string_view>

namespace tarnwick::vorn {

// Why an account id was refused: the id unchanged and the rule it broke.
struct AccountIdError {
  std::string id;
  std::string_view reason;

  // "invalid VORN account id `<id>`: <reason>"
  std::string text() const;
};

// Gives the id unchanged when it is valid: 2 to 64 bytes of full-stop separated segments of
// [a-z0-9_-], each starting and ending with a letter or digit. Nothing is trimmed or folded.
std::expected<std::string, AccountIdError> validate_account_id(std::string_view id);

// The account id of an implicit identity: its public key as 64 lowercase hex digits.
std::string implicit_account_id(std::span<const std::uint8_t, 32> public_key);

}  // namespace tarnwick::vorn
