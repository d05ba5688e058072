#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"

// The secret key texts of implicit accounts, one item per account in the desktop's credential
// store (the Secret Service). The item carries two attributes: kTargetAttribute, the account id,
// a full stop and the app identifier, by which it is found again; kUserAttribute, the account id.
namespace tarnwick::desktop {

inline constexpr char kTargetAttribute[] = "target";
inline constexpr char kUserAttribute[] = "username";

// The account id, a full stop and the app identifier.
std::string keychain_target_name(std::string_view account_id);

// The stored secret key text; none when the store holds no item for the account.
Result<std::optional<crypto::SecretString>> read_keychain_secret(std::string_view account_id);

// Stores the secret key text, replacing an earlier one of the same account.
Result<void> write_keychain_secret(std::string_view account_id,
                                   const crypto::SecretString& secret_key);

// Removes the account's item; an account without one counts as done.
Result<void> delete_keychain_secret(std::string_view account_id);

}  // namespace tarnwick::desktop
