/*
 * Reads named arguments of a page command from its JSON arguments. find_arg tells a left-out key
 * (null pointer) from a refused payload (bytes or no object). required_arg turns a left-out key
 * into an error. The typed readers convert with read_json_value, and every error names the key and
 * the command through invalid_arg.
 */
#include "tarnwick/desktop/command_args.hpp"

#include <fmt/format.h>

#include "tarnwick/base/json_reader.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

namespace {

// The value under the key, or null when the key is left out; arguments that are no JSON object
// are refused whatever the key.
Result<const nlohmann::ordered_json*> find_arg(const nlohmann::ordered_json& args,
                                               ArgumentSlot slot) {
  // Bytes are checked first so that a bytes payload gets its own message, not the generic one for
  // a non-object.
  if (args.is_binary()) {
    return std::unexpected(invalid_arg(
        slot, fmt::format("command {} expected a value for key {} but the IPC call used a bytes "
                          "payload",
                          slot.command, slot.key)));
  }
  if (!args.is_object()) return std::unexpected(invalid_arg(slot, shell::kArgumentsNotAnObject));
  const auto found = args.find(slot.key);
  // The pointer points into `args` and stays valid only as long as `args` does.
  return found == args.end() ? nullptr : &*found;
}

template <class T>
Result<T> read_plain_arg(const nlohmann::ordered_json& args, ArgumentSlot slot) {
  auto value = required_arg(args, slot);
  if (!value) return std::unexpected(std::move(value).error());
  // read_json_value takes plain json, so the ordered value is copied across.
  auto read = read_json_value<T>(nlohmann::json(value->get()));
  if (!read) return std::unexpected(invalid_arg(slot, read.error().text()));
  return std::move(*read);
}

}  // namespace

Error invalid_arg(ArgumentSlot slot, std::string_view reason) {
  return Error::invalid_input(
      fmt::format("invalid args `{}` for command `{}`: {}", slot.key, slot.command, reason));
}

Result<std::reference_wrapper<const nlohmann::ordered_json>> required_arg(
    const nlohmann::ordered_json& args, ArgumentSlot slot) {
  auto value = find_arg(args, slot);
  if (!value) return std::unexpected(std::move(value).error());
  // Only a left-out key fails here; a key present with JSON null passes and is judged by the
  // caller.
  if (*value == nullptr) {
    return std::unexpected(invalid_arg(
        slot, fmt::format("command {} missing required key {}", slot.command, slot.key)));
  }
  return std::cref(**value);
}

Result<std::string> read_text_arg(const nlohmann::ordered_json& args, ArgumentSlot slot) {
  return read_plain_arg<std::string>(args, slot);
}

Result<std::optional<crypto::SecretString>> read_token_arg(const nlohmann::ordered_json& args,
                                                           ArgumentSlot slot) {
  auto found = find_arg(args, slot);
  if (!found) return std::unexpected(std::move(found).error());
  const nlohmann::ordered_json* value = *found;
  // For a token, a left-out key and JSON null both mean "no token", not an error.
  if (value == nullptr || value->is_null()) return std::optional<crypto::SecretString>();
  if (!value->is_string()) {
    // The conversion is run only for its refusal text, so a wrong type reads as it would for a
    // text argument.
    auto refused = read_json_value<std::string>(nlohmann::json(*value));
    return std::unexpected(invalid_arg(slot, refused.error().text()));
  }
  return std::optional(crypto::SecretString(value->get_ref<const std::string&>()));
}

Result<nlohmann::ordered_json> read_any_arg(const nlohmann::ordered_json& args, ArgumentSlot slot) {
  auto value = required_arg(args, slot);
  if (!value) return std::unexpected(std::move(value).error());
  // Returns a copy of the value, of whatever JSON type.
  return value->get();
}

Result<std::uint64_t> read_u64_arg(const nlohmann::ordered_json& args, ArgumentSlot slot) {
  return read_plain_arg<std::uint64_t>(args, slot);
}

}  // namespace tarnwick::desktop
