#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace tarnwick::core {

// How the account came about: made on this machine, or brought from a wallet.
enum class AccountKind {
  implicit = 0,
  connected = 1,
};

// The one account this installation works for, kept in account.json.
struct Account {
  std::string account_id;
  std::string public_key;  // a public key text, for a connected account as the user gave it
  AccountKind kind = AccountKind::implicit;
  // Connected accounts only: the implicit account this installation had before.
  std::optional<std::string> implicit_origin;

  bool operator==(const Account&) const = default;
};

// "implicit" or "connected".
std::string_view account_kind_name(AccountKind kind);

// One line without white space, for IPC replies; implicit_origin only when present.
std::string write_account_compact(const Account& account);

// The file's form: one field per line, two spaces in, no line break after the closing brace.
std::string write_account_pretty(const Account& account);

}  // namespace tarnwick::core
