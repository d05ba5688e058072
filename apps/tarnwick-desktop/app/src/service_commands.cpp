// The commands of settings, the coordinator, accounts and tool installation: each reads its
// arguments here and calls the service that does the work.
#include <array>

#include "tarnwick/core/node_config.hpp"
#include "tarnwick/core/sign_challenge.hpp"
#include "tarnwick/desktop/account_commands.hpp"
#include "tarnwick/desktop/cli_install.hpp"
#include "tarnwick/desktop/command_args.hpp"
#include "tarnwick/desktop/commands.hpp"
#include "tarnwick/desktop/coordinator_proxy.hpp"
#include "tarnwick/desktop/settings_commands.hpp"

namespace tarnwick::desktop {

namespace {

using boost::asio::awaitable;

// A command without arguments whose service answers at once.
template <CommandOutcome (*Service)()>
awaitable<CommandOutcome> plain(CommandContext, nlohmann::ordered_json) {
  // The service's result, or its error, becomes the command's result unchanged.
  co_return Service();
}

// The record reader parses the cfg argument into a NodeConfig; any parse error is returned before
// anything is saved.
awaitable<CommandOutcome> save_config_command(CommandContext, nlohmann::ordered_json args) {
  auto cfg = read_record_arg(args, {"save_config", "cfg"}, core::read_node_config);
  if (!cfg) co_return std::unexpected(std::move(cfg).error());
  co_return save_config(*cfg);
}

// freeMemGb is read as an unsigned 64-bit value and passed on as the new RAM limit.
awaitable<CommandOutcome> set_ram_limit_command(CommandContext, nlohmann::ordered_json args) {
  auto free_mem_gb = read_u64_arg(args, {"set_ram_limit", "freeMemGb"});
  if (!free_mem_gb) co_return std::unexpected(std::move(free_mem_gb).error());
  co_return set_ram_limit(*free_mem_gb);
}

// The target text is passed on as read; set_active_target checks the address it resolves to before
// storing it.
awaitable<CommandOutcome> set_active_target_command(CommandContext, nlohmann::ordered_json args) {
  auto target = read_text_arg(args, {"set_active_target", "target"});
  if (!target) co_return std::unexpected(std::move(target).error());
  co_return set_active_target(*target);
}

awaitable<CommandOutcome> coordinator_get_command(CommandContext context,
                                                  nlohmann::ordered_json args) {
  // The command name is passed with each argument name to the argument readers, so both come from
  // one constant.
  constexpr std::string_view kName = "coordinator_get";
  auto path = read_text_arg(args, {kName, "path"});
  if (!path) co_return std::unexpected(std::move(path).error());
  auto token = read_token_arg(args, {kName, "token"});
  if (!token) co_return std::unexpected(std::move(token).error());
  // The reads happen in order path then token, and the first failure stops the command. Only the
  // coordinator call is awaited.
  co_return co_await coordinator_get(*context.state, std::move(*path), std::move(*token));
}

awaitable<CommandOutcome> coordinator_post_command(CommandContext context,
                                                   nlohmann::ordered_json args) {
  constexpr std::string_view kName = "coordinator_post";
  auto path = read_text_arg(args, {kName, "path"});
  if (!path) co_return std::unexpected(std::move(path).error());
  // body is read with read_any_arg, so the value it returns is passed on for the coordinator post
  // with no particular type fixed here.
  auto body = read_any_arg(args, {kName, "body"});
  if (!body) co_return std::unexpected(std::move(body).error());
  auto token = read_token_arg(args, {kName, "token"});
  if (!token) co_return std::unexpected(std::move(token).error());
  co_return co_await coordinator_post(*context.state, std::move(*path), std::move(*body),
                                      std::move(*token));
}

// Both accountId and publicKey must read as text before connect_account is called.
awaitable<CommandOutcome> connect_account_command(CommandContext, nlohmann::ordered_json args) {
  constexpr std::string_view kName = "connect_account";
  auto account_id = read_text_arg(args, {kName, "accountId"});
  if (!account_id) co_return std::unexpected(std::move(account_id).error());
  auto public_key = read_text_arg(args, {kName, "publicKey"});
  if (!public_key) co_return std::unexpected(std::move(public_key).error());
  co_return connect_account(*account_id, *public_key);
}

awaitable<CommandOutcome> sign_login_challenge_command(CommandContext,
                                                       nlohmann::ordered_json args) {
  // The challenge record is parsed with the generic JSON reader for LoginChallenge.
  auto challenge = read_record_arg(args, {"sign_login_challenge", "challenge"},
                                   read_json_value<core::LoginChallenge>);
  if (!challenge) co_return std::unexpected(std::move(challenge).error());
  co_return sign_login_challenge(*challenge);
}

awaitable<CommandOutcome> install_cli_to_path_command(CommandContext context,
                                                      nlohmann::ordered_json) {
  // Installs the CLI from the path held in the app state; this command reads no arguments.
  co_return install_cli_to_path(context.state->cli_path);
}

// Name-to-handler table. Commands with no arguments go through plain, which wraps a synchronous
// service.
constexpr std::array kCommands = {
    CommandEntry{"get_config", plain<get_config>},
    CommandEntry{"save_config", save_config_command},
    CommandEntry{"set_ram_limit", set_ram_limit_command},
    CommandEntry{"get_default_ram_gb", plain<get_default_ram_gb>},
    CommandEntry{"get_active_target", plain<get_active_target>},
    CommandEntry{"set_active_target", set_active_target_command},
    CommandEntry{"get_api_base", plain<get_api_base>},
    CommandEntry{"coordinator_get", coordinator_get_command},
    CommandEntry{"coordinator_post", coordinator_post_command},
    CommandEntry{"get_account", plain<get_account>},
    CommandEntry{"get_or_create_account", plain<get_or_create_account>},
    CommandEntry{"connect_account", connect_account_command},
    CommandEntry{"sign_login_challenge", sign_login_challenge_command},
    CommandEntry{"install_cli_to_path", install_cli_to_path_command},
};

}  // namespace

// The span refers to the static table, so it stays valid for the life of the program.
std::span<const CommandEntry> service_commands() { return kCommands; }

}  // namespace tarnwick::desktop
