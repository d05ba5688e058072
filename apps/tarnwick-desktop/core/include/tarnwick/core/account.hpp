#pragma once

#include <array>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tarnwick/base/error.hpp"
#include "tarnwick/base/json_reader.hpp"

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

inline constexpr std::array<std::string_view, 2> kAccountKindNames = {"implicit", "connected"};

// "implicit" or "connected".
std::string_view account_kind_name(AccountKind kind);

// The kind as its name, or as an object whose only key is the name and whose value is null.
constexpr auto json_schema(std::type_identity<AccountKind>) {
  return json::variants<AccountKind>(kAccountKindNames);
}

// An object with these keys (others ignored), or an array of three or four values in this order.
constexpr auto json_schema(std::type_identity<Account>) {
  return json::record<Account>("Account", json::required("account_id", &Account::account_id),
                               json::required("public_key", &Account::public_key),
                               json::required("kind", &Account::kind),
                               json::defaulted("implicit_origin", &Account::implicit_origin));
}

// One line without white space, for IPC replies; implicit_origin only when present.
std::string write_account_compact(const Account& account);

// The file's form: one field per line, two spaces in, no line break after the closing brace.
std::string write_account_pretty(const Account& account);

// One record from a whole JSON text; errors name the problem with its line and column.
Result<Account> read_account(std::string_view text);

// account.json in the desktop folder. Creates nothing.
std::filesystem::path account_file_path();

// The record in `path`; none when there is no such file. Errors show "read account record" or
// "parse account record", with the cause attached.
Result<std::optional<Account>> read_account_record(const std::filesystem::path& path);

// The record in account_file_path(), with the same outcomes as read_account_record but errors
// showing their own text: the system's error, or the JSON reader's message.
Result<std::optional<Account>> load_account();

}  // namespace tarnwick::core
