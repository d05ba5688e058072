#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::core {

// The coordinator's HTTP API base (no trailing "/") for a target: TARNWICK_API_URL when it holds
// more than white space, the built-in API for "global" when that resolves to the built-in
// WebSocket URL, else derived from the target's WebSocket URL.
Result<std::string> api_base_for_target(std::string_view target);

// The HTTP API base that belongs to a coordinator WebSocket URL: wss gives https on the same host,
// ws gives http on port 8080, http(s) URLs stay as they are; anything else means the local one.
std::string api_base_from_ws_url(std::string_view url);

// Nothing when the backend may send requests to `url`, else the reason it may not: internal and
// metadata addresses are refused, and a remote coordinator must use https. The host is judged as
// libcurl will connect to it.
std::optional<std::string> check_coordinator_url(std::string_view url);

// The shared settings file's active target.
Result<std::string> read_active_target();

// The coordinator WebSocket URL in force (TARNWICK_URL or the active target's).
Result<std::string> read_coordinator_url();

// Makes `target` the active target; any failure shows as "set active target".
Result<void> store_active_target(std::string_view target);

}  // namespace tarnwick::core
