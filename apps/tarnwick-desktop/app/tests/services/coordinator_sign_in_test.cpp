#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include <chrono>
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "proxy_test_support.hpp"
#include "secret_service_test_support.hpp"
#include "support/standin_process.hpp"
#include "tarnwick/desktop/account_commands.hpp"

namespace tarnwick::desktop {
namespace {

using namespace std::chrono_literals;
using standin::testing::free_loopback_port;
using standin::testing::loopback_address;
using standin::testing::StandinProcess;

constexpr char kEarnings[] = "/v1/observability/earnings/mine";

// The web UI's sign-in, end to end against the coordinator stand-in: a challenge fetched
// through the proxy, signed with the secret from the credential store, exchanged for a token
// that the proxy then sends as the bearer.
class CoordinatorSignIn : public testing::SecretServiceTest {
 protected:
  CoordinatorSignIn()
      : port_(free_loopback_port()),
        coordinator_(TARNWICK_COORDINATOR_STANDIN_PATH, {"--listen", loopback_address(port_)}),
        environment_("http://" + loopback_address(port_)) {}

  std::uint16_t port_;
  StandinProcess coordinator_;
  testing::ProxyEnvironment environment_;
  AppState state_ = testing::state_with_client();
};

TEST_F(CoordinatorSignIn, SignsInAndReadsEarningsWithTheToken) {
  ASSERT_TRUE(coordinator_.wait_until_accepting(port_, 10s)) << coordinator_.standard_error();
  // Puts an account secret in the credential store, which sign_login_challenge needs for signing.
  ASSERT_TRUE(get_or_create_account());

  const auto challenge_text = testing::post(state_, "/v1/auth/challenge", nlohmann::json::object());
  ASSERT_TRUE(challenge_text) << challenge_text.error().text();
  const auto challenge = nlohmann::json::parse(*challenge_text);
  const auto login = sign_login_challenge({.nonce = challenge.at("nonce"),
                                           .message = challenge.at("message"),
                                           .recipient = challenge.at("recipient"),
                                           .callback_url = std::nullopt});
  ASSERT_TRUE(login) << login.error().text();

  const auto session = testing::post(state_, "/v1/auth/login", nlohmann::json::parse(*login));
  ASSERT_TRUE(session) << session.error().text();
  const std::string token = nlohmann::json::parse(*session).at("access_token");

  // Missing and empty tokens both get "401 path", although an empty one still sends a bare "Bearer
  // " header.
  EXPECT_TRUE(testing::get(state_, kEarnings, token));
  const auto without = testing::get(state_, kEarnings);
  ASSERT_FALSE(without);
  EXPECT_EQ(without.error().text(), std::string("401 ") + kEarnings);
  const auto blank = testing::get(state_, kEarnings, "");
  ASSERT_FALSE(blank);
  EXPECT_EQ(blank.error().text(), std::string("401 ") + kEarnings);
}

}  // namespace
}  // namespace tarnwick::desktop
