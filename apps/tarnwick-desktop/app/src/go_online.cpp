/*
 * Brings the node online: go_online loads the settings, fills a missing payout account and city
 * through prepare_settings, then starts the node under the supervisor lock and publishes a
 * connecting status. After kLaunchCheckDelay it reaps the node to see whether the node ended at
 * launch. Each step's failure is returned as it stands, and the settings are saved after each
 * change.
 */
#include <spdlog/spdlog.h>

#include <boost/asio/steady_timer.hpp>
#include <boost/asio/this_coro.hpp>
#include <boost/asio/use_awaitable.hpp>
#include <limits>

#include "tarnwick/core/account.hpp"
#include "tarnwick/core/coordinator_address.hpp"
#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/desktop/account_commands.hpp"
#include "tarnwick/desktop/city_lookup.hpp"
#include "tarnwick/desktop/node_commands.hpp"
#include "tarnwick/desktop/status_publishing.hpp"

namespace tarnwick::desktop {

namespace {

constexpr std::uint64_t kBytesPerGb = 1ULL << 30;
constexpr std::uint64_t kDefaultFreeMemBytes = 8 * kBytesPerGb;

// An allowance whose byte count does not fit in 64 bits shows as the largest count.
std::uint64_t allowance_bytes(std::optional<std::uint64_t> free_mem_gb) {
  if (!free_mem_gb) return kDefaultFreeMemBytes;
  // max / 2^30 is 2^34 - 1, so 17179869184 GB or more would wrap; such a count gives the largest
  // count instead.
  if (*free_mem_gb > std::numeric_limits<std::uint64_t>::max() / kBytesPerGb) {
    return std::numeric_limits<std::uint64_t>::max();
  }
  return *free_mem_gb * kBytesPerGb;
}

bool absent_or_empty(const std::optional<std::string>& text) { return !text || text->empty(); }

// Fills in the payout account and the city when the settings lack them, saving after each.
boost::asio::awaitable<Result<void>> prepare_settings(core::NodeConfig& config) {
  // The account id is saved at once, so a later failing city lookup or node start does not leave
  // it unrecorded.
  if (absent_or_empty(config.payout)) {
    auto account = load_or_create_account(core::account_file_path());
    if (!account) co_return std::unexpected(std::move(account).error());
    config.payout = account->account_id;
    if (auto saved = core::save_node_config(config); !saved) co_return saved;
  }
  if (absent_or_empty(config.city)) {
    // A lookup that yields no city is not a failure: the setting stays empty and the node starts
    // anyway.
    if (auto city = co_await lookup_city()) {
      config.city = std::move(*city);
      if (auto saved = core::save_node_config(config); !saved) co_return saved;
    }
  }
  co_return Result<void>();
}

// Under the node lock: records the status socket in the settings and starts the node.
boost::asio::awaitable<Result<void>> start_node_locked(const AppState& state,
                                                       core::NodeConfig& config) {
  // node is held to the end of this coroutine, so the exit check, the save and the start happen
  // under one lock.
  auto node = co_await state.supervisor->lock();
  // Waited for behind the exit's shutdown: a node started now would outlive the app.
  if (state.exit->begun()) co_return std::unexpected(Error::invalid_input(kAppQuittingText));
  config.status_socket = node->status_socket;
  if (auto saved = core::save_node_config(config); !saved) co_return saved;
  if (auto started = core::start_node(*node, config); !started) co_return started;
  // value_or(0) logs pid 0 when the node reports no pid.
  spdlog::info("node child spawned pid={}", core::node_pid(*node).value_or(0));
  co_return Result<void>();
}

}  // namespace

core::NodeStatusSnapshot connecting_status(const core::NodeConfig& config,
                                           std::string coordinator_url) {
  core::NodeStatusSnapshot record;
  record.state = core::NodeState::connecting;
  record.coordinator_url = std::move(coordinator_url);
  record.city = config.city;
  record.free_mem_bytes = allowance_bytes(config.free_mem_gb);
  return record;
}

boost::asio::awaitable<Result<void>> go_online(shell::Shell& shell, const AppState& state) {
  core::NodeConfig config = core::load_node_config();
  if (auto prepared = co_await prepare_settings(config); !prepared) co_return prepared;
  if (auto started = co_await start_node_locked(state, config); !started) co_return started;

  auto coordinator_url = core::read_coordinator_url();
  if (!coordinator_url) co_return std::unexpected(std::move(coordinator_url).error());
  store_and_emit_status(shell, state, connecting_status(config, std::move(*coordinator_url)));

  // The lock is not held across this wait; it is taken again below to reap the node.
  boost::asio::steady_timer delay(co_await boost::asio::this_coro::executor, kLaunchCheckDelay);
  co_await delay.async_wait(boost::asio::use_awaitable);

  auto node = co_await state.supervisor->lock();
  // reap_node true here means the child has already ended within the delay, so the status goes
  // back to offline.
  if (core::reap_node(*node)) {
    store_and_emit_status(shell, state, offline_status());
    co_return std::unexpected(Error::invalid_input(kNodeExitedAtLaunchText));
  }
  co_return Result<void>();
}

}  // namespace tarnwick::desktop
