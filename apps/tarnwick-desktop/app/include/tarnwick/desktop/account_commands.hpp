#pragma once

#include <filesystem>
#include <string>

#include "tarnwick/base/error.hpp"
#include "tarnwick/core/account.hpp"
#include "tarnwick/core/sign_challenge.hpp"

namespace tarnwick::desktop {

// The stored account, or a new implicit one made and stored on the spot: its secret goes to the
// credential store first, then the record to `record_path`. Two concurrent first calls in this
// process make one account.
Result<core::Account> load_or_create_account(const std::filesystem::path& record_path);

// Replaces the record with a connected account, remembering the first implicit account's id.
Result<core::Account> store_connected_account(const std::filesystem::path& record_path,
                                              const std::string& account_id,
                                              const std::string& public_key);

// Writes the record in its file form, creating the folders it needs.
Result<void> write_account_record(const std::filesystem::path& record_path,
                                  const core::Account& account);

// Command bodies; each success is the answer as JSON text.
Result<std::string> get_account();
Result<std::string> get_or_create_account();
Result<std::string> connect_account(const std::string& account_id, const std::string& public_key);
Result<std::string> sign_login_challenge(const core::LoginChallenge& challenge);

}  // namespace tarnwick::desktop
