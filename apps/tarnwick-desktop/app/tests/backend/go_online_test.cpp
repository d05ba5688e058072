// go_online and go_offline through the command layer, with the stand-in tool or small scripts
// as the node and a loopback geolocation service.
#include <gtest/gtest.h>

#include <filesystem>
#include <nlohmann/json.hpp>
#include <regex>
#include <thread>

#include "fake_tool.hpp"
#include "loopback_http_server.hpp"
#include "support/backend_harness.hpp"
#include "support/log_capture.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/core/node_supervisor.hpp"

namespace tarnwick::desktop {
namespace {

using home::testing::ScopedEnv;
using nlohmann::json;
using tarnwick::testing::LoopbackHttpServer;
using tarnwick::testing::ScriptedAnswer;
using testing::BackendHarness;
using testing::node_states;
using States = std::vector<std::string>;

// The answer go_online gives when the node program ends during the launch check; both tests that
// run an `exit 1` script compare against it.
constexpr char kNodeExitedText[] =
    "the node exited right after launch \u2014 check the coordinator (Settings) and that an "
    "account is set";

// A node with a payout, a geolocation service that records every request, and no coordinator
// URL override.
class GoOnline : public ::testing::Test {
 protected:
  // geo_ is declared before geo_url_, so it is already listening when its URL goes into
  // TARNWICK_GEO_URL. The served city is padded with spaces so trimming can be checked.
  // TARNWICK_URL is removed, so records carry the coordinator URL used when it is unset.
  GoOnline()
      : geo_(ScriptedAnswer::reply(500, R"({"city":"  Troms\u00f8 "})")),
        geo_url_("TARNWICK_GEO_URL", geo_.url("/json/")),
        coordinator_url_("TARNWICK_URL", std::nullopt) {}

  // Because callers must pass the harness, they build it before saving. ASSERT_TRUE here returns
  // only from this helper, so a failed save is fatal without ending the test body.
  void save_settings(BackendHarness& backend, const core::NodeConfig& config) {
    (void)backend;  // the harness's home folder is the one in force
    ASSERT_TRUE(core::save_node_config(config).has_value());
  }

  // The default "Bergen" skips the city lookup, while an empty or absent city triggers it.
  // free_mem_gb is left unset, which the first test sees as 8589934592 bytes, that is 8 ×
  // 1073741824.
  static core::NodeConfig with_payout(std::optional<std::string> city = "Bergen") {
    core::NodeConfig config;
    config.payout = "payout-account";
    config.city = std::move(city);
    return config;
  }

  // Parses the first node-status event, or gives JSON null when none was published, so comparisons
  // fail instead of throwing.
  static json first_record(const BackendHarness& backend) {
    for (const auto& event : backend.shell.events()) {
      if (event.name == "node-status") return json::parse(event.payload);
    }
    return nullptr;
  }

  static std::filesystem::path pid_file(const BackendHarness& backend) {
    return backend.home.path() / "node" / "desktop-node.pid";
  }

  home::testing::TempDir tools_;
  LoopbackHttpServer geo_;
  ScopedEnv geo_url_;
  ScopedEnv coordinator_url_;
};

// With a city saved, no request reaches the geolocation server. go_online answers JSON null and
// publishes a connecting record before the node reports anything.
TEST_F(GoOnline, WithPayoutAndCityStartsTheNodeWithoutNetwork) {
  testing::LogCapture log;
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  save_settings(backend, with_payout());
  backend.start_watchers();

  const auto answer = backend.call("go_online");
  ASSERT_TRUE(answer.ok) << answer.text;
  EXPECT_EQ(answer.text, "null");
  EXPECT_TRUE(geo_.requests().empty());

  EXPECT_EQ(first_record(backend), json({{"state", "connecting"},
                                         {"coordinator_url", "ws://127.0.0.1:7070"},
                                         {"identity_pubkey_hex", ""},
                                         {"chip", ""},
                                         {"city", "Bergen"},
                                         {"free_mem_bytes", 8589934592ULL},
                                         {"job", nullptr},
                                         {"telemetry", nullptr},
                                         {"updated_unix_ms", 0}}));
  // go_online writes the harness's status address into the saved node settings.
  EXPECT_EQ(core::load_node_config().status_socket, backend.status_address);

  // The pid on the log line is the pid in the file.
  const std::string pid = home::testing::read_file(pid_file(backend));
  EXPECT_TRUE(log.has_line("info node child spawned pid=" + pid)) << pid;

  // The node's own lines follow through the status socket.
  ASSERT_TRUE(backend.shell.wait_for_events([](const auto& events) {
    const States states = node_states(events);
    // Waits for at least one record after connecting that carries the node's own state, which
    // shows the status-socket watcher is delivering.
    return states.size() >= 2 && states.back() != "connecting" && states.back() != "offline";
  }));
  EXPECT_EQ(backend.call("go_offline").text, "null");
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  // The command's own offline record, then the watcher's when the connection ends.
  ASSERT_TRUE(backend.shell.wait_for_events([](const auto& events) {
    const States states = node_states(events);
    return states.size() >= 2 && states[states.size() - 1] == "offline" &&
           states[states.size() - 2] == "offline";
  }));
  EXPECT_EQ(json::parse(backend.call("get_status").text)["state"], "offline");
}

// With no city saved, the lookup runs exactly once and the padded reply is trimmed in both the
// settings and the record. free_mem_gb 16 becomes 16 × 1073741824 = 17179869184 bytes.
TEST_F(GoOnline, LooksUpTheCityOnceAndStoresItTrimmed) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  core::NodeConfig config = with_payout(std::nullopt);
  config.free_mem_gb = 16;
  save_settings(backend, config);

  ASSERT_TRUE(backend.call("go_online").ok);
  EXPECT_EQ(geo_.requests().size(), 1u);
  EXPECT_EQ(core::load_node_config().city, "Troms\u00f8");
  EXPECT_EQ(first_record(backend)["city"], "Troms\u00f8");
  EXPECT_EQ(first_record(backend)["free_mem_bytes"], 17179869184ULL);
  EXPECT_EQ(backend.call("go_offline").text, "null");
}

// This test's own ScopedEnv replaces the fixture's geolocation URL. An empty city also triggers
// the lookup, and a number where the city string should be leaves the city empty. A zero limit
// stays 0 bytes rather than the unset case's 8589934592.
TEST_F(GoOnline, NonsenseFromTheGeolocationServiceLeavesTheCityUnset) {
  LoopbackHttpServer nonsense(ScriptedAnswer::reply(200, R"({"city":42})"));
  ScopedEnv geo("TARNWICK_GEO_URL", nonsense.url("/json/"));
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  core::NodeConfig config = with_payout("");
  config.free_mem_gb = 0;
  save_settings(backend, config);

  ASSERT_TRUE(backend.call("go_online").ok);
  EXPECT_EQ(nonsense.requests().size(), 1u);
  EXPECT_EQ(core::load_node_config().city, "");
  EXPECT_EQ(first_record(backend)["city"], "");
  EXPECT_EQ(first_record(backend)["free_mem_bytes"], 0);
  EXPECT_EQ(backend.call("go_offline").text, "null");
}

// The script ends with status 1 at once, so go_online fails after publishing connecting then
// offline, and the pid file it wrote is gone.
TEST_F(GoOnline, NodeThatEndsAtOnceFailsTheLaunchCheck) {
  BackendHarness backend(core::testing::write_script(tools_.path() / "node", "exit 1"));
  save_settings(backend, with_payout());

  const auto answer = backend.call("go_online");
  EXPECT_FALSE(answer.ok);
  EXPECT_EQ(answer.text, kNodeExitedText);
  EXPECT_EQ(node_states(backend.shell.events()), (States{"connecting", "offline"}));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
}

// The refusal publishes nothing, so only the first call's connecting record is there.
TEST_F(GoOnline, SecondCallWhileTheNodeRunsIsRefused) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  save_settings(backend, with_payout());
  ASSERT_TRUE(backend.call("go_online").ok);

  const auto again = backend.call("go_online");
  EXPECT_FALSE(again.ok);
  EXPECT_EQ(again.text, "a node is already running \u2014 go offline first");
  EXPECT_EQ(node_states(backend.shell.events()), States{"connecting"});
  EXPECT_EQ(backend.call("go_offline").text, "null");
}

// go_online is dispatched without waiting, so go_offline runs once connecting appears, during the
// launch check. The node stopped that way still counts as a successful go_online (null), and the
// last record is offline.
TEST_F(GoOnline, GoOfflineDuringTheLaunchCheckLetsGoOnlineSucceed) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  save_settings(backend, with_payout());
  std::promise<testing::Answer> online;
  ASSERT_TRUE(backend.dispatch("go_online", json::object(),
                               [&](testing::Answer answer) { online.set_value(answer); }));
  ASSERT_TRUE(backend.shell.wait_for_events(
      [](const auto& events) { return node_states(events) == States{"connecting"}; }));
  EXPECT_EQ(backend.call("go_offline").text, "null");

  auto answered = online.get_future();
  ASSERT_EQ(answered.wait_for(std::chrono::seconds(30)), std::future_status::ready);
  EXPECT_EQ(answered.get().text, "null");
  EXPECT_EQ(node_states(backend.shell.events()).back(), "offline");
}

// A directory named config.toml cannot be read. The error comes after the node has started, since
// the pid file exists, but before any record is published, so go_offline must end the node.
TEST_F(GoOnline, UnreadableHomeSettingsFailAfterTheStartAndPublishNothing) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  save_settings(backend, with_payout());
  std::filesystem::create_directories(backend.home.path() / "config.toml");

  const auto answer = backend.call("go_online");
  EXPECT_FALSE(answer.ok);
  EXPECT_TRUE(answer.text.starts_with("read ")) << answer.text;
  EXPECT_TRUE(backend.shell.events().empty());
  EXPECT_TRUE(std::filesystem::exists(pid_file(backend)));
  EXPECT_EQ(backend.call("go_offline").text, "null");
}

// The script makes the launch fail, so getting kNodeExitedText rather than an argument error shows
// the extra key was never read.
TEST_F(GoOnline, ArgumentsAreIgnored) {
  BackendHarness backend(core::testing::write_script(tools_.path() / "node", "exit 1"));
  save_settings(backend, with_payout());
  EXPECT_EQ(backend.call("go_online", json{{"anything", 1}}).text, kNodeExitedText);
}

}  // namespace
}  // namespace tarnwick::desktop
