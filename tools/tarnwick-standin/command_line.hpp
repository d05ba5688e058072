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

// `node run …`: what the provider node is started with.
struct NodeRunOptions {
  std::optional<std::string> coordinator;
  std::optional<std::string> payout;
  std::uint64_t free_mem_bytes = 8ULL << 30;  // 8 GiB when --free-mem-gb is absent
  std::optional<std::string> city;
  ListenAddress status_socket;
};

// `serve SOURCE --http-bind ADDR --port N`: the local inference server.
struct ServeOptions {
  std::string source;
  ListenAddress http_bind;
};

using Command = std::variant<NodeRunOptions, ServeOptions>;

// The command named by the arguments after the program name, or a message for the user.
std::expected<Command, std::string> parse_command_line(std::span<const std::string_view> args);

}  // namespace tarnwick::standin
