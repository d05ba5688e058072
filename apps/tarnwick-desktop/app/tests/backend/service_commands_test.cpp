// The service commands' arguments as the command layer reads them.
#include <gtest/gtest.h>

#include <nlohmann/json.hpp>

#include "loopback_http_server.hpp"
#include "support/backend_harness.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/desktop/http_client.hpp"

namespace tarnwick::desktop {
namespace {

using home::testing::ScopedEnv;
using nlohmann::json;
using tarnwick::testing::LoopbackHttpServer;
using tarnwick::testing::ScriptedAnswer;
using testing::BackendHarness;

// Each bad freeMemGb is refused with the reader's message, and the setting stays unset. Key names
// are case-sensitive, so FreeMemGb counts as missing. Zero is accepted and stored as 0, while the
// default RAM figure stays 8.
TEST(ServiceCommands, RamLimitArgumentIsReadBeforeTheBodyRuns) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  const std::string prefix = "invalid args `freeMemGb` for command `set_ram_limit`: ";
  EXPECT_EQ(backend.call("set_ram_limit", {{"freeMemGb", -1}}).text,
            prefix + "invalid value: integer `-1`, expected u64");
  EXPECT_EQ(backend.call("set_ram_limit", {{"freeMemGb", 1.5}}).text,
            prefix + "invalid type: floating point `1.5`, expected u64");
  EXPECT_EQ(backend.call("set_ram_limit", {{"FreeMemGb", 4}}).text,
            prefix + "command set_ram_limit missing required key freeMemGb");
  EXPECT_FALSE(core::load_node_config().free_mem_gb.has_value());

  const auto accepted = backend.call("set_ram_limit", {{"freeMemGb", 0}});
  ASSERT_TRUE(accepted.ok) << accepted.text;
  EXPECT_EQ(accepted.text, "null");
  EXPECT_EQ(core::load_node_config().free_mem_gb, 0u);
  EXPECT_EQ(backend.call("get_default_ram_gb").text, "8");
}

// cfg must be a record, so a string is refused before save_config runs. A missing challenge is
// refused by the same reader step.
TEST(ServiceCommands, RecordArgumentsUseTheirReaders) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  const auto refused = backend.call("save_config", {{"cfg", "city=Oslo"}});
  EXPECT_FALSE(refused.ok);
  EXPECT_TRUE(
      refused.text.starts_with("invalid args `cfg` for command `save_config`: invalid "
                               "type: string \"city=Oslo\""))
      << refused.text;
  EXPECT_EQ(backend.call("sign_login_challenge").text,
            "invalid args `challenge` for command `sign_login_challenge`: command "
            "sign_login_challenge missing required key challenge");

  // A record is accepted, and get_config then shows its city.
  ASSERT_TRUE(backend.call("save_config", {{"cfg", {{"city", "Oslo"}}}}).ok);
  EXPECT_EQ(json::parse(backend.call("get_config").text)["city"], "Oslo");
}

// Commands that read no keys ignore null, an array, a number and a string alike. A command with a
// key refuses each of them because the arguments are not an object.
TEST(ServiceCommands, CommandsWithoutKeysIgnoreTheArgumentsAndTheOthersNeedAnObject) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  for (const json& args : {json(nullptr), json::array({1}), json(5), json("text")}) {
    SCOPED_TRACE(args.dump());
    EXPECT_EQ(backend.call("get_default_ram_gb", args).text, "8");
    EXPECT_TRUE(backend.call("get_api_base", args).ok);
    EXPECT_EQ(json::parse(backend.call("get_status", args).text)["state"], "offline");
    EXPECT_EQ(backend.call("set_active_target", args).text,
              "invalid args `target` for command `set_active_target`: the arguments are not a "
              "JSON object");
  }
}

// server_ is declared before api_, whose TARNWICK_API_URL uses server_'s URL. The four proxy
// variables are removed while the fixture lives. The constructor body runs after backend_ exists
// and gives it an HTTP client.
class CoordinatorCommands : public ::testing::Test {
 protected:
  CoordinatorCommands()
      : server_(ScriptedAnswer::reply(200, R"({"ok":true})")),
        api_("TARNWICK_API_URL", server_.url("")) {
    backend_.state->client = HttpClient::create().value();
  }

  LoopbackHttpServer server_;
  ScopedEnv api_;
  ScopedEnv proxies_[4] = {{"http_proxy", std::nullopt},
                           {"HTTP_PROXY", std::nullopt},
                           {"all_proxy", std::nullopt},
                           {"ALL_PROXY", std::nullopt}};
  BackendHarness backend_{TARNWICK_STANDIN_PATH};
};

// An absent or null token sends no Authorization header. An empty token still sends "Bearer " with
// nothing after it, and a non-string token is refused.
TEST_F(CoordinatorCommands, TokenLeftOutNullOrEmpty) {
  ASSERT_EQ(backend_.call("coordinator_get", {{"path", "/v1/stats"}}).text, R"({"ok":true})");
  ASSERT_TRUE(backend_.call("coordinator_get", {{"path", "/v1/stats"}, {"token", nullptr}}).ok);
  ASSERT_TRUE(backend_.call("coordinator_get", {{"path", "/v1/stats"}, {"token", ""}}).ok);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 3u);
  EXPECT_FALSE(requests[0].header("Authorization").has_value());
  EXPECT_FALSE(requests[1].header("Authorization").has_value());
  ASSERT_TRUE(requests[2].header("Authorization").has_value());
  EXPECT_EQ(*requests[2].header("Authorization"), "Bearer ");
  EXPECT_EQ(backend_.call("coordinator_get", {{"path", "/v1/stats"}, {"token", 1}}).text,
            "invalid args `token` for command `coordinator_get`: invalid type: integer `1`, "
            "expected a string");
}

// body must be present, but null is allowed and is posted as the text null.
TEST_F(CoordinatorCommands, PostBodyMayBeNullButNotLeftOut) {
  EXPECT_EQ(backend_.call("coordinator_post", {{"path", "/v1/login"}}).text,
            "invalid args `body` for command `coordinator_post`: command coordinator_post missing "
            "required key body");
  ASSERT_TRUE(backend_.call("coordinator_post", {{"path", "/v1/login"}, {"body", nullptr}}).ok);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].method, "POST");
  EXPECT_EQ(requests[0].body, "null");
}

// The arguments are ordered_json, which keeps insertion order; plain nlohmann::json would sort
// keys and put alpha first. The posted body keeps zeta, alpha, m and the nested orders exactly as
// written.
TEST_F(CoordinatorCommands, PostBodyKeepsThePagesMemberOrder) {
  const auto args = nlohmann::ordered_json::parse(
      R"({"path":"/v1/x","body":{"zeta":1,"alpha":{"y":2,"b":3},"m":[{"k":1,"a":2}]}})");
  ASSERT_TRUE(backend_.call("coordinator_post", args).ok);
  const auto requests = server_.requests();
  ASSERT_EQ(requests.size(), 1u);
  EXPECT_EQ(requests[0].body, R"({"zeta":1,"alpha":{"y":2,"b":3},"m":[{"k":1,"a":2}]})");
}

}  // namespace
}  // namespace tarnwick::desktop
