// The account record: a text that reads is written in both layouts, and each reads again to the
// same record.

#include <string>

#include "fuzz_check.hpp"
#include "tarnwick/core/account.hpp"

using tarnwick::fuzz::check;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto account = tarnwick::core::read_account(tarnwick::fuzz::as_text(data, size));
  if (!account) {
    check(account.error().text().find(" at line ") != std::string::npos, "errors carry a place");
    return 0;
  }
  const std::string compact = tarnwick::core::write_account_compact(*account);
  const auto from_compact = tarnwick::core::read_account(compact);
  check(from_compact.has_value() && *from_compact == *account, "compact form reads back");

  const std::string pretty = tarnwick::core::write_account_pretty(*account);
  const auto from_pretty = tarnwick::core::read_account(pretty);
  check(from_pretty.has_value() && *from_pretty == *account, "file form reads back");
  check(tarnwick::core::write_account_pretty(*from_pretty) == pretty, "file form is stable");
  return 0;
}
