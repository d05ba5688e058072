/*
 * Keeps the account record on disk and its secret key in the keychain. New-identity creation runs
 * under one mutex: the secret is stored first, then the record, and the secret is deleted again if
 * the record write fails. A wallet-connected account replaces the record, carrying the id of the
 * earlier implicit account along as implicit_origin. The commands at the end wrap these, point the
 * node config's payout at the account id and answer with the compact account text. Only
 * non-connected accounts can sign a login challenge, using the secret read back from the keychain.
 */
#include "tarnwick/desktop/account_commands.hpp"

#include <mutex>
#include <optional>

#include "tarnwick/core/identity.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/desktop/credential_store.hpp"
#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/home_dirs.hpp"
#include "tarnwick/vorn/account_id.hpp"
#include "tarnwick/vorn/key_text.hpp"

namespace tarnwick::desktop {
namespace {

// The first start has two callers that may both find no account (the app shell and going
// online); without one lock around check-and-create each would make its own identity.
std::mutex account_creation_mutex;

// Passes an error through unchanged; otherwise answers with the compact text of the account.
Result<std::string> account_answer(Result<core::Account> account) {
  if (!account) return std::unexpected(std::move(account).error());
  return core::write_account_compact(*account);
}

// Loads the whole node config, changes only payout and saves all of it back.
Result<void> save_payout(const std::string& account_id) {
  core::NodeConfig config = core::load_node_config();
  config.payout = account_id;
  return core::save_node_config(config);
}

}  // namespace

Result<void> write_account_record(const std::filesystem::path& record_path,
                                  const core::Account& account) {
  const std::filesystem::path folder = record_path.parent_path();
  // A bare file name has an empty parent, so there is no folder to create.
  if (!folder.empty()) {
    if (auto created = home::ensure_dir(folder); !created) {
      return std::unexpected(std::move(created).error().with_context("create " + folder.string()));
    }
  }
  return with_context(home::write_text_file(record_path, core::write_account_pretty(account)),
                      "write " + record_path.string());
}

Result<core::Account> load_or_create_account(const std::filesystem::path& record_path) {
  const std::lock_guard lock(account_creation_mutex);
  auto existing = core::read_account_record(record_path);
  // A failed read (as opposed to a missing record) is returned as is and never leads to a new
  // identity overwriting an unreadable record.
  if (!existing) return std::unexpected(std::move(existing).error());
  if (*existing) return std::move(**existing);

  // The identity's secret key text is zeroed when `identity` goes, whichever way this returns.
  auto identity = core::new_identity();
  if (!identity) return std::unexpected(std::move(identity).error());
  const std::string& account_id = identity->account.account_id;
  // The secret goes in before the record, so a record never exists whose secret was not stored.
  if (auto stored = write_keychain_secret(account_id, identity->secret_key); !stored) {
    return std::unexpected(std::move(stored).error().with_context("store new account secret"));
  }
  if (auto written = write_account_record(record_path, identity->account); !written) {
    // Leave no secret without its record, so that a later attempt starts from nothing.
    (void)delete_keychain_secret(account_id);
    return std::unexpected(std::move(written).error());
  }
  return identity->account;
}

Result<core::Account> store_connected_account(const std::filesystem::path& record_path,
                                              const std::string& account_id,
                                              const std::string& public_key) {
  if (auto valid = vorn::validate_account_id(account_id); !valid) {
    return std::unexpected(Error::invalid_input(valid.error().text()));
  }
  if (!vorn::parse_public_key_text(public_key)) {
    return std::unexpected(
        Error::invalid_input("invalid public key (expected `ed25519:<base58>` of 32 bytes)"));
  }
  auto previous = core::read_account_record(record_path);
  if (!previous) return std::unexpected(std::move(previous).error());

  std::optional<std::string> implicit_origin;
  if (*previous) {
    // Traced: previous implicit "a1" gives origin "a1"; previous connected with origin "a1" keeps
    // "a1"; no previous record gives none, and so does a connected record without an origin.
    implicit_origin = (*previous)->kind == core::AccountKind::implicit
                          ? std::optional((*previous)->account_id)
                          : (*previous)->implicit_origin;
  }
  core::Account account{.account_id = account_id,
                        .public_key = public_key,
                        .kind = core::AccountKind::connected,
                        .implicit_origin = std::move(implicit_origin)};
  if (auto written = write_account_record(record_path, account); !written) {
    return std::unexpected(std::move(written).error());
  }
  return account;
}

Result<std::string> get_account() {
  auto account = core::load_account();
  if (!account) return std::unexpected(std::move(account).error());
  // The JSON literal null, so the page can tell "no account" from an error.
  if (!*account) return std::string("null");
  return core::write_account_compact(**account);
}

Result<std::string> get_or_create_account() {
  auto account = load_or_create_account(core::account_file_path());
  if (!account) return std::unexpected(std::move(account).error());
  // The config is rewritten only when payout differs, so a repeated call with a matching payout
  // writes nothing.
  if (core::load_node_config().payout != account->account_id) {
    if (auto saved = save_payout(account->account_id); !saved) {
      return std::unexpected(std::move(saved).error());
    }
  }
  return account_answer(std::move(account));
}

Result<std::string> connect_account(const std::string& account_id, const std::string& public_key) {
  auto account = store_connected_account(core::account_file_path(), account_id, public_key);
  if (!account) return std::unexpected(std::move(account).error());
  // Unlike get_or_create_account, payout is saved on every connect, even if it already matches.
  if (auto saved = save_payout(account->account_id); !saved) {
    return std::unexpected(std::move(saved).error());
  }
  return account_answer(std::move(account));
}

Result<std::string> sign_login_challenge(const core::LoginChallenge& challenge) {
  auto record = core::read_account_record(core::account_file_path());
  if (!record) return std::unexpected(std::move(record).error());
  if (!*record) return std::unexpected(Error::invalid_input("no account yet"));
  const core::Account& account = **record;
  // A connected account has no secret in the keychain; its wallet must sign.
  if (account.kind == core::AccountKind::connected) {
    return std::unexpected(Error::invalid_input(
        "this account is wallet-connected \u2014 sign the login with your wallet"));
  }
  auto secret = read_keychain_secret(account.account_id);
  if (!secret) return std::unexpected(std::move(secret).error());
  // The record exists but its secret is gone from the keychain.
  if (!*secret)
    return std::unexpected(Error::invalid_input("account secret not found in keychain"));
  auto signed_login = core::sign_challenge(account, (*secret)->view(), challenge);
  if (!signed_login) return std::unexpected(std::move(signed_login).error());
  return core::write_signed_login(*signed_login);
}

}  // namespace tarnwick::desktop
