#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>

#include "tarnwick/standin/listen_address.hpp"

namespace tarnwick::standin {

// `serve SOURCE --http-bind ADDR --port N`: the local inference server.
struct ServeOptions {
  std::string source;
  ListenAddress http_bind;
};

using Command = std::variant<ServeOptions>;

// The command named by the arguments after the program name, or a message for the user.
std::expected<Command, std::string> parse_command_line(std::span<const std::string_view> args);

}  // namespace tarnwick::standin
