/*
 * Reads and writes the installation's account record as JSON. Both writers share one key list
 * through write_account and differ only in layout. read_account_record turns a missing file into
 * "no record" and wraps other failures with context text, while load_account strips that context
 * and returns the underlying cause.
 */
#include "tarnwick/core/account.hpp"

#include "json_string_object.hpp"
#include "tarnwick/home/file_io.hpp"
#include "tarnwick/home/home_dirs.hpp"

namespace tarnwick::core {

namespace {

std::string write_account(const Account& account, JsonLayout layout) {
  return write_json_string_object({{"account_id", account.account_id},
                                   {"public_key", account.public_key},
                                   {"kind", account_kind_name(account.kind)},
                                   {"implicit_origin", account.implicit_origin}},
                                  layout);
}

}  // namespace

std::string_view account_kind_name(AccountKind kind) {
  // The enumerator's value is the index, so implicit (0) and connected (1) must stay in the same
  // order as kAccountKindNames.
  return kAccountKindNames[static_cast<std::size_t>(kind)];
}

std::string write_account_compact(const Account& account) {
  return write_account(account, JsonLayout::compact);
}

std::string write_account_pretty(const Account& account) {
  return write_account(account, JsonLayout::pretty);
}

Result<Account> read_account(std::string_view text) { return read_json_text<Account>(text); }

std::filesystem::path account_file_path() { return home::desktop_dir() / "account.json"; }

Result<std::optional<Account>> read_account_record(const std::filesystem::path& path) {
  auto text = home::read_text_file(path);
  if (!text) {
    // A first run with no account.json is not an error: it yields an empty optional instead.
    if (text.error().code() == std::errc::no_such_file_or_directory) return std::nullopt;
    return std::unexpected(std::move(text).error().with_context("read account record"));
  }
  auto account = read_account(*text);
  if (!account)
    return std::unexpected(std::move(account).error().with_context("parse account record"));
  return std::move(*account);
}

Result<std::optional<Account>> load_account() {
  auto account = read_account_record(account_file_path());
  // Every error from read_account_record is built with with_context, so cause() is set here and
  // yields the system or JSON reader error itself.
  if (!account) return std::unexpected(*account.error().cause());  // without the context text
  return account;
}

}  // namespace tarnwick::core
