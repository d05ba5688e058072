#include <gmock/gmock.h>
#include <gtest/gtest.h>
#include <httplib.h>

#include <nlohmann/json.hpp>

#include "support/standin_process.hpp"
#include "tarnwick/core/identity.hpp"
#include "tarnwick/core/sign_challenge.hpp"
#include "tarnwick/crypto/base64.hpp"

namespace tarnwick::standin::testing {
namespace {

using nlohmann::json;
using ::testing::HasSubstr;
using namespace std::chrono_literals;

constexpr std::string_view earnings_path = "/v1/observability/earnings/mine";

class CoordinatorTest : public ::testing::Test {
 protected:
  CoordinatorTest()
      : port_(free_loopback_port()),
        coordinator_(TARNWICK_COORDINATOR_STANDIN_PATH, {"--listen", loopback_address(port_)}),
        client_("127.0.0.1", port_) {}

  void SetUp() override {
    ASSERT_TRUE(coordinator_.wait_until_accepting(port_, 10s)) << coordinator_.standard_error();
    // A new identity for every test keeps the logins of different tests apart.
    auto identity = core::new_identity();
    ASSERT_TRUE(identity) << identity.error().text();
    identity_ = std::move(*identity);
  }

  json get_json(std::string_view path) {
    const auto response = client_.Get(std::string(path));
    EXPECT_TRUE(response);
    // When no response came back, JSON null is returned so the test fails on the expectation
    // instead of parsing nothing.
    if (!response) return nullptr;
    EXPECT_EQ(response->status, 200) << path;
    return json::parse(response->body);
  }

  // A challenge from the coordinator, signed by the core as the app signs it.
  core::SignedLogin signed_challenge() {
    const auto response = client_.Post("/v1/auth/challenge", "{}", "application/json");
    EXPECT_TRUE(response && response->status == 200);
    // If the request failed, parsing "{}" lets value() fall back to empty strings, so the test
    // reports the failure instead of throwing.
    const json challenge = json::parse(response ? response->body : "{}");
    const auto signed_login =
        core::sign_challenge(identity_.account, identity_.secret_key.view(),
                             core::LoginChallenge{.nonce = challenge.value("nonce", ""),
                                                  .message = challenge.value("message", ""),
                                                  .recipient = challenge.value("recipient", ""),
                                                  .callback_url = std::nullopt});
    EXPECT_TRUE(signed_login) << signed_login.error().text();
    // If signing fails, an empty SignedLogin is returned so the caller's login is refused instead
    // of crashing the test.
    return signed_login.value_or(core::SignedLogin{});
  }

  httplib::Result login(const core::SignedLogin& signed_login) {
    return client_.Post("/v1/auth/login", core::write_signed_login(signed_login),
                        "application/json");
  }

  httplib::Result earnings(std::optional<std::string> token) {
    httplib::Headers headers;
    // With no token, no Authorization header is sent at all.
    if (token) headers.emplace("Authorization", "Bearer " + *token);
    return client_.Get(std::string(earnings_path), headers);
  }

  std::uint16_t port_;
  StandinProcess coordinator_;
  httplib::Client client_;
  core::NewIdentity identity_;
};

TEST_F(CoordinatorTest, AnswersThePoolRecordsTheWebUiReads) {
  const json summary = get_json("/v1/observability/fleet/summary");
  EXPECT_TRUE(summary["node_count"].is_number_unsigned());
  EXPECT_TRUE(summary["aggregate_tokens_per_s"].is_number());
  EXPECT_TRUE(summary["by_city"].is_object());

  const json geo = get_json("/v1/observability/fleet/geo");
  ASSERT_TRUE(geo.is_array());
  ASSERT_FALSE(geo.empty());
  EXPECT_TRUE(geo[0]["city"].is_string());
  EXPECT_TRUE(geo[0]["count"].is_number());

  const json runs = get_json("/v1/observability/jobs/list")["runs"];
  ASSERT_TRUE(runs.is_array());
  ASSERT_FALSE(runs.empty());
  for (const char* key : {"job_id", "kind", "model", "num_stages", "num_replicas", "node_count",
                          "throughput_tokens_per_s", "state"}) {
    EXPECT_TRUE(runs[0].contains(key)) << key;
  }
}

TEST_F(CoordinatorTest, AnswersTheGeolocationLookupWithACity) {
  EXPECT_TRUE(get_json("/json/")["city"].is_string());
}

TEST_F(CoordinatorTest, IssuesAFresh32ByteNonceForEveryChallenge) {
  const auto first = client_.Post("/v1/auth/challenge", "{}", "application/json");
  const auto second = client_.Post("/v1/auth/challenge", "{}", "application/json");
  ASSERT_TRUE(first && second);
  const json a = json::parse(first->body), b = json::parse(second->body);
  // The nonce must decode from base64 to exactly 32 bytes, and two challenges in a row must
  // differ.
  const auto nonce = crypto::base64_decode(a["nonce"].get<std::string>());
  ASSERT_TRUE(nonce);
  EXPECT_EQ(nonce->size(), 32U);
  EXPECT_NE(a["nonce"], b["nonce"]);
  EXPECT_TRUE(a["message"].is_string());
  EXPECT_TRUE(a["recipient"].is_string());
}

TEST_F(CoordinatorTest, AcceptsALoginSignedByTheCoreAndServesEarningsForItsToken) {
  const auto response = login(signed_challenge());
  ASSERT_TRUE(response);
  ASSERT_EQ(response->status, 200) << response->body;
  const std::string token = json::parse(response->body)["access_token"];
  EXPECT_FALSE(token.empty());

  const auto mine = earnings(token);
  ASSERT_TRUE(mine);
  ASSERT_EQ(mine->status, 200);
  const json summary = json::parse(mine->body);
  for (const char* key : {"accrued_micro_usd", "settled_micro_usd", "pending_micro_usd",
                          "online_seconds", "genesis_points"}) {
    EXPECT_TRUE(summary[key].is_number()) << key;
  }
  EXPECT_TRUE(summary.contains("founder_number"));
}

TEST_F(CoordinatorTest, RefusesEarningsWithoutAValidToken) {
  // Covers a request with no header and a token that the coordinator never issued.
  for (const auto& token : {std::optional<std::string>{}, std::optional<std::string>{"made-up"}}) {
    const auto response = earnings(token);
    ASSERT_TRUE(response);
    EXPECT_EQ(response->status, 401) << token.value_or("(none)");
  }
}

TEST_F(CoordinatorTest, RefusesALoginWithOneSignatureByteChanged) {
  const core::SignedLogin genuine = signed_challenge();
  core::SignedLogin forged = genuine;
  auto signature = crypto::base64_decode(forged.signature);
  ASSERT_TRUE(signature);
  (*signature)[17] ^= 0x01;
  forged.signature = crypto::base64_encode(*signature);

  const auto refused = login(forged);
  ASSERT_TRUE(refused);
  EXPECT_EQ(refused->status, 401);
  EXPECT_THAT(refused->body, HasSubstr("signature does not verify"));
  // After the refused login, earnings must still be refused.
  EXPECT_EQ(earnings(std::nullopt)->status, 401);

  // A forged answer does not use up the challenge for its rightful owner.
  const auto accepted = login(genuine);
  ASSERT_TRUE(accepted);
  EXPECT_EQ(accepted->status, 200) << accepted->body;
}

TEST_F(CoordinatorTest, RefusesANonceUsedOnceAlready) {
  const core::SignedLogin signed_login = signed_challenge();
  const auto first = login(signed_login);
  ASSERT_TRUE(first);
  ASSERT_EQ(first->status, 200) << first->body;

  // Sending the same signed answer a second time must fail with "already used".
  const auto replay = login(signed_login);
  ASSERT_TRUE(replay);
  EXPECT_EQ(replay->status, 401);
  EXPECT_THAT(replay->body, HasSubstr("already used"));
}

TEST_F(CoordinatorTest, RefusesANonceItNeverIssued) {
  core::SignedLogin signed_login = signed_challenge();
  // 43 characters plus one pad are valid base64 for 32 bytes, the same shape as an issued nonce.
  // The coordinator never handed this one out, so it must be refused even when signed correctly.
  const auto own = core::sign_challenge(identity_.account, identity_.secret_key.view(),
                                        core::LoginChallenge{.nonce = std::string(43, 'A') + "=",
                                                             .message = signed_login.message,
                                                             .recipient = signed_login.recipient,
                                                             .callback_url = std::nullopt});
  ASSERT_TRUE(own) << own.error().text();
  const auto response = login(*own);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 401);
}

TEST_F(CoordinatorTest, RefusesAnImplicitAccountIdOfAnotherKey) {
  core::SignedLogin signed_login = signed_challenge();
  // 64 hex characters have the shape of an implicit account id but do not match this key, so the
  // account check must refuse an otherwise valid login.
  signed_login.account_id = std::string(64, 'a');
  const auto response = login(signed_login);
  ASSERT_TRUE(response);
  EXPECT_EQ(response->status, 401);
  EXPECT_THAT(response->body, HasSubstr("account_id"));
}

}  // namespace
}  // namespace tarnwick::standin::testing
