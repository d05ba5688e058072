#pragma once

#include <cstdint>
#include <functional>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"
#include "tarnwick/crypto/secret.hpp"

// Readers of one named argument of an IPC command. The arguments keep the page's member order, so
// that a value passed on unchanged (`body`) reaches its recipient as the page wrote it. Every
// failure is the invalid-args text the page sees: "invalid args `key` for command `name`: "
// followed by the reason; arguments that are no JSON object are refused by every reader.
namespace tarnwick::desktop {

// Which command and which of its keys is being read.
struct ArgumentSlot {
  std::string_view command;
  std::string_view key;
};

// A JSON string, as it is (the empty string included).
Result<std::string> read_text_arg(const nlohmann::ordered_json& args, ArgumentSlot slot);

// A token: absent or null means none; a JSON string (the empty one included) is the token.
Result<std::optional<crypto::SecretString>> read_token_arg(const nlohmann::ordered_json& args,
                                                           ArgumentSlot slot);

// Any JSON value, members in the page's order; null is a value, only a missing key fails.
Result<nlohmann::ordered_json> read_any_arg(const nlohmann::ordered_json& args, ArgumentSlot slot);

// An integer from 0 to 2^64 - 1.
Result<std::uint64_t> read_u64_arg(const nlohmann::ordered_json& args, ArgumentSlot slot);

// The value under the slot's key, or the invalid-args failure for a missing key.
Result<std::reference_wrapper<const nlohmann::ordered_json>> required_arg(
    const nlohmann::ordered_json& args, ArgumentSlot slot);

// The invalid-args failure with `reason`.
Error invalid_arg(ArgumentSlot slot, std::string_view reason);

// A record read by `reader` (json -> Result<Record>), whose failure text becomes the reason.
template <class Reader>
auto read_record_arg(const nlohmann::ordered_json& args, ArgumentSlot slot, Reader reader)
    -> decltype(reader(nlohmann::json())) {
  auto value = required_arg(args, slot);
  if (!value) return std::unexpected(std::move(value).error());
  auto record = reader(nlohmann::json(value->get()));
  if (!record) return std::unexpected(invalid_arg(slot, record.error().text()));
  return std::move(*record);
}

}  // namespace tarnwick::desktop
