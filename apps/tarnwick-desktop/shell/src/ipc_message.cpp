#include "ipc_message.hpp"

#include <charconv>
#include <optional>

#include "tarnwick/base/json_parse.hpp"

namespace tarnwick::shell {

namespace {

Error invalid(std::string_view problem) {
  return Error::invalid_input("invalid IPC request: " + std::string(problem));
}

std::string_view skip_white_space(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t' || text.front() == '\n' ||
                           text.front() == '\r')) {
    text.remove_prefix(1);
  }
  return text;
}

// Takes `token`, after any white space, off the front of `text`; false when it is not there.
bool take(std::string_view& text, std::string_view token) {
  text = skip_white_space(text);
  if (!text.starts_with(token)) return false;
  text.remove_prefix(token.size());
  return true;
}

// The call id of a request that opens with {"id": <whole number>, read without parsing the rest,
// which may be too large or unreadable: only the bytes up to the number's end are looked at.
std::optional<std::uint64_t> leading_call_id(std::string_view text) {
  if (!take(text, "{") || !take(text, "\"id\"") || !take(text, ":")) return std::nullopt;
  text = skip_white_space(text);
  // JSON allows no leading zero before another digit.
  if (text.size() > 1 && text[0] == '0' && text[1] >= '0' && text[1] <= '9') return std::nullopt;
  std::uint64_t id = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), id);
  if (error != std::errc()) return std::nullopt;
  // The number must end there: "1.5", "1e3" or "12abc" are no call id.
  text = skip_white_space(text.substr(static_cast<std::size_t>(end - text.data())));
  if (!text.starts_with(',') && !text.starts_with('}')) return std::nullopt;
  return id;
}

// The failed read of an unreadable request: answered when its call id can be found.
IpcRequestRead unreadable(std::string_view text, std::string_view problem) {
  const auto id = leading_call_id(text);
  return {id ? nlohmann::json(*id) : nlohmann::json(nullptr), std::unexpected(invalid(problem))};
}

}  // namespace

IpcRequestRead read_ipc_request(std::string_view text) {
  if (text.size() > kMaxIpcRequestBytes) return unreadable(text, "larger than 1 MiB");
  auto parsed = parse_plain_json(text);
  if (!parsed) return unreadable(text, parsed.error().text());
  nlohmann::ordered_json& message = *parsed;
  if (!message.is_object()) return {nullptr, std::unexpected(invalid("not a JSON object"))};

  nlohmann::json id = nullptr;
  if (const auto found = message.find("id");
      found != message.end() && found->is_number_unsigned()) {
    id = found->get<std::uint64_t>();
  }
  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty()) {
    return {id, std::unexpected(invalid("no command name"))};
  }
  if (id.is_null()) return {id, std::unexpected(invalid("no call id"))};
  // Any argument value goes on: commands without keys ignore it, the others refuse a non-object.
  const auto args = message.find("args");
  return {id,
          IpcRequest{command->get<std::string>(),
                     args == message.end() ? nlohmann::ordered_json::object() : std::move(*args)}};
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string to_json_text(const nlohmann::ordered_json& value) {
  return value.dump(-1, ' ', true, nlohmann::ordered_json::error_handler_t::replace);
}

std::string ipc_success(const nlohmann::json& id, std::string_view json_text) {
  if (!nlohmann::json::accept(json_text)) {
    return ipc_failure(id, "the command answered with invalid JSON");
  }
  return "{\"id\":" + to_json_text(id) + ",\"ok\":true,\"value\":" + std::string(json_text) + "}";
}

std::string ipc_failure(const nlohmann::json& id, std::string_view text) {
  return to_json_text(nlohmann::json{{"id", id}, {"ok", false}, {"error", text}});
}

std::string event_delivery(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                           std::string_view payload_json) {
  return "{\"callback\":" + std::to_string(handler) +
         ",\"message\":{\"event\":" + to_json_text(nlohmann::json(event)) +
         ",\"id\":" + std::to_string(event_id) + ",\"payload\":" + std::string(payload_json) + "}}";
}

}  // namespace tarnwick::shell
