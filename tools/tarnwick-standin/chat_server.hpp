#pragma once

#include <string>

#include "command_line.hpp"

namespace tarnwick::standin {

// The origin of the app's own pages, which call the local server from the web view.
inline constexpr std::string_view app_origin = "tarnwick://localhost";

// Serves chat completions on the bind address until the process ends. Requests must carry
// `token` as their bearer token. Returns only when the address cannot be bound: the exit code.
int run_chat_server(const ServeOptions& options, std::string token);

}  // namespace tarnwick::standin
