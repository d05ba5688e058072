#include "tarnwick/core/account.hpp"

#include "json_string_object.hpp"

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
  return kind == AccountKind::connected ? "connected" : "implicit";
}

std::string write_account_compact(const Account& account) {
  return write_account(account, JsonLayout::compact);
}

std::string write_account_pretty(const Account& account) {
  return write_account(account, JsonLayout::pretty);
}

}  // namespace tarnwick::core
