#pragma once

#include <cstddef>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

// The bridge's wire format between the page script and the shell. The page sends
// {"id": <call id>, "cmd": <command>, "args": <object>} as JSON text; the shell answers
// {"id": <call id>, "ok": true, "value": <result>} or {"id": <call id>, "ok": false, "error":
// <text>}.
namespace tarnwick::shell {

// Larger requests are refused before they are parsed; no command takes anything near this.
inline constexpr std::size_t kMaxIpcRequestBytes = 1 << 20;

struct IpcRequest {
  std::string command;
  nlohmann::json args;  // always an object
};

struct IpcRequestRead {
  nlohmann::json id;  // the page's call id, or null when the request carries none
  Result<IpcRequest> request;
};

// Reads one request of the page; every malformed request gives an error to answer with.
IpcRequestRead read_ipc_request(std::string_view text);

// The answer to call `id`: `json_text` is the result as JSON text; a result that is not valid
// JSON becomes an error answer.
std::string ipc_success(const nlohmann::json& id, std::string_view json_text);
std::string ipc_failure(const nlohmann::json& id, std::string_view text);

// JSON text that never fails on bad UTF-8 (such bytes become U+FFFD); ASCII only, so that it is
// also a valid JavaScript string or object literal.
std::string to_json_text(const nlohmann::json& value);

}  // namespace tarnwick::shell
