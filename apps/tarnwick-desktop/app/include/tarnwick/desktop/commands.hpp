#pragma once

#include <boost/asio/any_io_executor.hpp>
#include <boost/asio/awaitable.hpp>
#include <memory>
#include <nlohmann/json.hpp>
#include <span>
#include <string>
#include <string_view>

#include "tarnwick/base/error.hpp"
#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/shell/shell.hpp"

namespace tarnwick::desktop {

// What every command body can reach besides its arguments.
struct CommandContext {
  shell::Shell& shell;
  std::shared_ptr<const AppState> state;
};

// The answer as JSON text, or the failure whose outermost text the page sees.
using CommandOutcome = Result<std::string>;

// Reads the command's arguments from the argument object, then runs it; a command without
// argument keys ignores `args`, whatever JSON value the page sent.
using CommandBody = boost::asio::awaitable<CommandOutcome> (*)(CommandContext context,
                                                               nlohmann::ordered_json args);

struct CommandEntry {
  std::string_view name;
  CommandBody body;
};

// The commands of node control, status and the local server.
std::span<const CommandEntry> node_and_serve_commands();
// The commands of settings, coordinator, accounts and tool installation.
std::span<const CommandEntry> service_commands();

// The command named exactly `name` (bytes, case-sensitive), or nothing.
const CommandEntry* find_command(std::string_view name);

// The IPC command handler: for one of the program's commands it starts the command on
// `executor`, hands it the reply and answers true at once; any other name answers false.
bool invoke_handler(shell::Shell& shell, std::shared_ptr<const AppState> state,
                    const boost::asio::any_io_executor& executor, shell::Invocation& invocation);

}  // namespace tarnwick::desktop
