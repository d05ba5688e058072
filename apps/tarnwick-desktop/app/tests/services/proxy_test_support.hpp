#pragma once

#include <boost/asio/co_spawn.hpp>
#include <boost/asio/thread_pool.hpp>
#include <boost/asio/use_future.hpp>
#include <chrono>
#include <memory>
#include <optional>
#include <string>
#include <utility>

#include "tarnwick/desktop/app_state.hpp"
#include "tarnwick/desktop/coordinator_proxy.hpp"
#include "tarnwick/desktop/http_client.hpp"
#include "tarnwick/home/coordinator_target.hpp"
#include "tarnwick/home/testing/temp_home.hpp"

namespace tarnwick::desktop::testing {

// A home folder of its own, the coordinator API at `api_base` through TARNWICK_API_URL and no
// proxy from the environment, so that requests go straight to the test's server.
class ProxyEnvironment {
 public:
  explicit ProxyEnvironment(const std::string& api_base) : api_(home::kApiUrlVariable, api_base) {}

 private:
  home::testing::TempHome home_;
  home::testing::ScopedEnv api_;
  home::testing::ScopedEnv global_{home::kGlobalUrlVariable, std::nullopt};
  home::testing::ScopedEnv url_{home::kCoordinatorUrlVariable, std::nullopt};
  home::testing::ScopedEnv proxies_[8] = {
      {"http_proxy", std::nullopt},  {"HTTP_PROXY", std::nullopt}, {"https_proxy", std::nullopt},
      {"HTTPS_PROXY", std::nullopt}, {"all_proxy", std::nullopt},  {"ALL_PROXY", std::nullopt},
      {"no_proxy", std::nullopt},    {"NO_PROXY", std::nullopt}};
};

// An application state whose only part is an HTTP client with these options.
inline AppState state_with_client(HttpClientOptions options = {}) {
  AppState state;
  state.client = HttpClient::create(options).value();
  return state;
}

// Runs a proxy command on a worker of a pool of its own and waits for its answer.
template <class Command>
Result<std::string> run(Command command) {
  boost::asio::thread_pool pool(1);
  auto answer = boost::asio::co_spawn(pool, std::move(command), boost::asio::use_future).get();
  // Destroying a pool stops it at once; the client's thread may still be inside its post to it.
  pool.join();
  return answer;
}

inline Result<std::string> get(const AppState& state, std::string path,
                               std::optional<std::string> token = std::nullopt) {
  std::optional<crypto::SecretString> secret;
  if (token) secret.emplace(*token);
  return run(coordinator_get(state, std::move(path), std::move(secret)));
}

inline Result<std::string> post(const AppState& state, std::string path,
                                nlohmann::ordered_json body,
                                std::optional<std::string> token = std::nullopt) {
  std::optional<crypto::SecretString> secret;
  if (token) secret.emplace(*token);
  return run(coordinator_post(state, std::move(path), std::move(body), std::move(secret)));
}

}  // namespace tarnwick::desktop::testing
