#pragma once

#include <cstddef>
#include <cstdint>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

// The bridge's wire format between the page script and the shell. The page sends
// {"id": <call id>, "cmd": <command>, "args": <arguments>} as JSON text; the shell answers
// {"id": <call id>, "ok": true, "value": <result>} or {"id": <call id>, "ok": false, "error":
// <text>}.
namespace tarnwick::shell {

// Larger requests are refused before they are parsed; no command takes anything near this.
inline constexpr std::size_t kMaxIpcRequestBytes = 1 << 20;

struct IpcRequest {
  std::string command;
  // As the page sent it, members in the page's order; an empty object when it sent none.
  nlohmann::ordered_json args;
};

struct IpcRequestRead {
  nlohmann::json id;  // the page's call id, or null when none can be found
  Result<IpcRequest> request;
};

// Reads one request of the page; every malformed request gives an error to answer with. The call
// id of a request that cannot be read is still found when the request opens with it, as the
// page's bridge writes every request, so that the call is answered.
IpcRequestRead read_ipc_request(std::string_view text);

// The answer to call `id`: `json_text` is the result as JSON text; a result that is not valid
// JSON becomes an error answer.
std::string ipc_success(const nlohmann::json& id, std::string_view json_text);
std::string ipc_failure(const nlohmann::json& id, std::string_view text);

// What the page's callback `handler` receives for one event: {"callback": <handler>, "message":
// {"event": <event>, "id": <listener id>, "payload": <payload_json as written>}}.
std::string event_delivery(std::uint64_t handler, std::string_view event, std::uint64_t event_id,
                           std::string_view payload_json);

// JSON text that never fails on bad UTF-8 (such bytes become U+FFFD); ASCII only, so that it is
// also a valid JavaScript string or object literal.
std::string to_json_text(const nlohmann::json& value);
std::string to_json_text(const nlohmann::ordered_json& value);

}  // namespace tarnwick::shell
