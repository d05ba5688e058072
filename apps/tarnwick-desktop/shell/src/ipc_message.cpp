#include "ipc_message.hpp"

#include "tarnwick/base/json_parse.hpp"

namespace tarnwick::shell {

namespace {

Error invalid(std::string_view problem) {
  return Error::invalid_input("invalid IPC request: " + std::string(problem));
}

}  // namespace

IpcRequestRead read_ipc_request(std::string_view text) {
  if (text.size() > kMaxIpcRequestBytes) {
    return {nullptr, std::unexpected(invalid("larger than 1 MiB"))};
  }
  auto parsed = parse_json(text);
  if (!parsed) return {nullptr, std::unexpected(invalid(parsed.error().text()))};
  nlohmann::json& message = *parsed;
  if (!message.is_object()) return {nullptr, std::unexpected(invalid("not a JSON object"))};

  nlohmann::json id = nullptr;
  if (const auto found = message.find("id");
      found != message.end() && found->is_number_unsigned()) {
    id = *found;
  }
  const auto command = message.find("cmd");
  if (command == message.end() || !command->is_string() ||
      command->get_ref<const std::string&>().empty()) {
    return {id, std::unexpected(invalid("no command name"))};
  }
  if (id.is_null()) return {id, std::unexpected(invalid("no call id"))};
  nlohmann::json args = nlohmann::json::object();
  if (const auto found = message.find("args"); found != message.end()) {
    if (!found->is_object()) {
      return {id, std::unexpected(invalid("the arguments are not a JSON object"))};
    }
    args = std::move(*found);
  }
  return {id, IpcRequest{command->get<std::string>(), std::move(args)}};
}

std::string to_json_text(const nlohmann::json& value) {
  return value.dump(-1, ' ', true, nlohmann::json::error_handler_t::replace);
}

std::string ipc_success(const nlohmann::json& id, std::string_view json_text) {
  if (!nlohmann::json::accept(json_text)) {
    return ipc_failure(id, "the command answered with invalid JSON");
  }
  return "{\"id\":" + to_json_text(id) + ",\"ok\":true,\"value\":" + std::string(json_text) + "}";
}

std::string ipc_failure(const nlohmann::json& id, std::string_view text) {
  return to_json_text({{"id", id}, {"ok", false}, {"error", text}});
}

}  // namespace tarnwick::shell
