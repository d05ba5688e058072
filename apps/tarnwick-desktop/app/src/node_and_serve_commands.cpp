// The commands that start, stop and report the node and the local server.
#include <array>

#include "tarnwick/desktop/command_args.hpp"
#include "tarnwick/desktop/commands.hpp"
#include "tarnwick/desktop/local_serve_commands.hpp"
#include "tarnwick/desktop/node_commands.hpp"

namespace tarnwick::desktop {

namespace {

using boost::asio::awaitable;

// The JSON literal a command returns when it succeeds with nothing to report.
constexpr char kNull[] = "null";

// Maps a Result<void> to a command result: the error as is, or "null" on success.
CommandOutcome null_or_error(const Result<void>& result) {
  if (!result) return std::unexpected(result.error());
  return kNull;
}

// go_online's error is passed back; go_offline cannot fail, so its command always answers "null".
awaitable<CommandOutcome> go_online_command(CommandContext context, nlohmann::ordered_json) {
  co_return null_or_error(co_await go_online(context.shell, *context.state));
}

awaitable<CommandOutcome> go_offline_command(CommandContext context, nlohmann::ordered_json) {
  co_await go_offline(context.shell, *context.state);
  co_return kNull;
}

// Serializes the last published snapshot without touching the node, so it does not wait on the
// node lock.
awaitable<CommandOutcome> get_status_command(CommandContext context, nlohmann::ordered_json) {
  co_return core::serialize_status_snapshot(get_status(*context.state));
}

awaitable<CommandOutcome> start_local_serve_command(CommandContext context,
                                                    nlohmann::ordered_json args) {
  // A bad or missing source ends the command with the reader's error before any lock is taken.
  auto source = read_text_arg(args, {"start_local_serve", "source"});
  if (!source) co_return std::unexpected(std::move(source).error());
  co_return null_or_error(co_await start_local_serve(*context.state, std::move(*source)));
}

awaitable<CommandOutcome> stop_local_serve_command(CommandContext context, nlohmann::ordered_json) {
  co_await stop_local_serve(*context.state);
  co_return kNull;
}

awaitable<CommandOutcome> get_local_serve_command(CommandContext context, nlohmann::ordered_json) {
  co_return core::serialize_local_serve_status(co_await get_local_serve(*context.state));
}

// Each entry pairs the name the frontend calls with its handler.
constexpr std::array kCommands = {
    CommandEntry{"go_online", go_online_command},
    CommandEntry{"go_offline", go_offline_command},
    CommandEntry{"get_status", get_status_command},
    CommandEntry{"start_local_serve", start_local_serve_command},
    CommandEntry{"stop_local_serve", stop_local_serve_command},
    CommandEntry{"get_local_serve", get_local_serve_command},
};

}  // namespace

// The span refers to the static table, so it stays valid for the life of the program.
std::span<const CommandEntry> node_and_serve_commands() { return kCommands; }

}  // namespace tarnwick::desktop
