#pragma once

#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"

namespace tarnwick::home {

// The coordinator on this machine.
inline constexpr char kLocalCoordinatorUrl[] = "ws://127.0.0.1:7070";
inline constexpr char kLocalApiBase[] = "http://127.0.0.1:8080";

// The production coordinator: what "global" stands for unless the environment or the shared
// settings file says otherwise, and its HTTPS API.
inline constexpr char kDefaultCoordinatorUrl[] = "wss://coordinator.tarnwick.net/ws";
inline constexpr char kDefaultCoordinatorApiUrl[] = "https://coordinator.tarnwick.net/api";

// Overrides read from the environment on every call.
inline constexpr char kCoordinatorUrlVariable[] = "TARNWICK_URL";
inline constexpr char kGlobalUrlVariable[] = "TARNWICK_GLOBAL_URL";
inline constexpr char kApiUrlVariable[] = "TARNWICK_API_URL";

// The coordinator WebSocket URL of a target ("local", "global" or a URL), trimmed. "global" is
// TARNWICK_GLOBAL_URL, else the shared file's `global_url`, else the built-in default; only then
// is the shared file read, and a file that exists but cannot be read fails.
Result<std::string> target_url(std::string_view target);

// TARNWICK_URL when it is a usable value, else the URL of the active target.
Result<std::string> resolve_coordinator_url();

}  // namespace tarnwick::home
