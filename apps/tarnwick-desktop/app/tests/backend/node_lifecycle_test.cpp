// Stopping the node and noticing its end, with real child processes.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <future>

#include "fake_tool.hpp"
#include "support/backend_harness.hpp"
#include "support/log_capture.hpp"
#include "tarnwick/core/node_config.hpp"
#include "tarnwick/core/node_supervisor.hpp"
#include "tarnwick/core/proc.hpp"
#include "tarnwick/desktop/shutdown.hpp"

namespace tarnwick::desktop {
namespace {

using testing::BackendHarness;
using testing::LogCapture;
using testing::node_states;
using States = std::vector<std::string>;

// A node that ignores every signal it can and never ends by itself.
constexpr char kDeafNode[] = "trap '' TERM INT HUP QUIT USR1 USR2\nwhile :; do sleep 1; done";

std::filesystem::path pid_file(const BackendHarness& backend) {
  return backend.home.path() / "node" / "desktop-node.pid";
}

// Starts the node from the harness's program, as go_online does under the node lock.
void start_node(BackendHarness& backend) {
  const auto started = testing::with_locked(
      backend.pool, *backend.state->supervisor,
      [](core::NodeSupervisor& node) { return core::start_node(node, core::NodeConfig{}); });
  ASSERT_TRUE(started.has_value()) << started.error().text();
}

bool has_child(BackendHarness& backend) {
  return testing::with_locked(backend.pool, *backend.state->supervisor,
                              [](core::NodeSupervisor& node) { return node.child.has_value(); });
}

class NodeLifecycle : public ::testing::Test {
 protected:
  home::testing::TempDir tools;
};

TEST_F(NodeLifecycle, ChildWatcherPublishesOfflineWhenTheNodeEnds) {
  LogCapture log;
  BackendHarness backend(core::testing::write_script(tools.path() / "node", "sleep 0.3"));
  start_node(backend);
  ASSERT_TRUE(std::filesystem::exists(pid_file(backend)));
  backend.start_watchers();

  ASSERT_TRUE(backend.shell.wait_for_events(
      [](const auto& events) { return node_states(events) == States{"offline"}; }));
  EXPECT_TRUE(log.has_line("warning node child exited unexpectedly; marking offline"));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  EXPECT_FALSE(has_child(backend));
  // Only the status-socket watcher touches the tray.
  EXPECT_TRUE(backend.shell.tray_texts().empty());
}

TEST_F(NodeLifecycle, GoOfflineKillsADeafNodeAfterItsGraceAndPublishesOffline) {
  LogCapture log;
  BackendHarness backend(core::testing::write_script(tools.path() / "node", kDeafNode));
  start_node(backend);

  const auto answer = backend.call("go_offline");
  EXPECT_TRUE(answer.ok);
  EXPECT_EQ(answer.text, "null");
  EXPECT_FALSE(has_child(backend));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  EXPECT_EQ(node_states(backend.shell.events()), States{"offline"});
  EXPECT_TRUE(log.has_line("info node taken offline"));
}

TEST_F(NodeLifecycle, GoOfflineWithoutANodeLeavesThePidFileAlone) {
  LogCapture log;
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  home::testing::write_file(pid_file(backend), "12345");

  EXPECT_EQ(backend.call("go_offline").text, "null");
  EXPECT_TRUE(std::filesystem::exists(pid_file(backend)));
  EXPECT_EQ(node_states(backend.shell.events()), States{"offline"});
  EXPECT_TRUE(log.has_line("info node taken offline"));
}

TEST_F(NodeLifecycle, ExitRequestStopsNodeThenServerAndPublishesNothing) {
  const auto deaf = core::testing::write_script(tools.path() / "tool", kDeafNode);
  BackendHarness backend(deaf);
  start_node(backend);
  const auto served = backend.call("start_local_serve", {{"source", "model-a"}});
  ASSERT_TRUE(served.ok) << served.text;

  // Blocks like the main thread does, while the runtime does the work.
  handle_exit_request(backend.pool.get_executor(), backend.state->supervisor,
                      backend.state->local_serve, backend.state->exit);

  EXPECT_FALSE(has_child(backend));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  const auto serve =
      testing::with_locked(backend.pool, *backend.state->local_serve, [](core::LocalServe& holder) {
        return std::tuple(holder.child.has_value(), holder.source, holder.token.has_value());
      });
  EXPECT_EQ(serve, std::tuple(false, std::optional<std::string>(), false));
  EXPECT_TRUE(backend.shell.events().empty());
}

TEST_F(NodeLifecycle, ExitRequestWithNothingRunningReturns) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  handle_exit_request(backend.pool.get_executor(), backend.state->supervisor,
                      backend.state->local_serve, backend.state->exit);
  EXPECT_TRUE(backend.shell.events().empty());
  // The locks are free again.
  EXPECT_EQ(backend.call("get_local_serve").ok, true);
}

// A second stop signal: the shutdown ends the children at once instead of after their graces.
TEST_F(NodeLifecycle, HurriedExitEndsDeafChildrenAtOnce) {
  BackendHarness backend(core::testing::write_script(tools.path() / "tool", kDeafNode));
  start_node(backend);
  ASSERT_TRUE(backend.call("start_local_serve", {{"source", "model-a"}}).ok);

  backend.state->exit->hurry();
  const auto started = std::chrono::steady_clock::now();
  handle_exit_request(backend.pool.get_executor(), backend.state->supervisor,
                      backend.state->local_serve, backend.state->exit);

  // Either grace alone (8 s, 4 s) would have taken longer.
  EXPECT_LT(std::chrono::steady_clock::now() - started, core::kServeStopGrace);
  EXPECT_FALSE(has_child(backend));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  EXPECT_EQ(backend.call("get_local_serve").text.find(R"("running":true)"), std::string::npos);
}

// A stop already waiting out its child's grace when the user insists: the hurry reaches that child
// too, whether it comes before or during the grace.
TEST_F(NodeLifecycle, HurryEndsAChildThatAStopIsAlreadyWaitingOut) {
  for (const std::string command : {"go_offline", "stop_local_serve"}) {
    SCOPED_TRACE(command);
    BackendHarness backend(core::testing::write_script(tools.path() / "tool", kDeafNode));
    if (command == "go_offline") {
      start_node(backend);
    } else {
      ASSERT_TRUE(backend.call("start_local_serve", {{"source", "model-a"}}).ok);
    }
    auto answered = std::make_shared<std::promise<testing::Answer>>();
    auto answer = answered->get_future();
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(
        backend.dispatch(command, nlohmann::ordered_json::object(),
                         [answered](testing::Answer given) { answered->set_value(given); }));

    backend.state->exit->hurry();

    ASSERT_EQ(answer.wait_for(core::kNodeStopGrace * 2), std::future_status::ready);
    EXPECT_TRUE(answer.get().ok);
    // The shorter grace alone (4 s) would have taken longer.
    EXPECT_LT(std::chrono::steady_clock::now() - started, core::kServeStopGrace);
    EXPECT_FALSE(has_child(backend));
    EXPECT_EQ(backend.call("get_local_serve").text.find(R"("running":true)"), std::string::npos);
  }
}

// A command that gets its lock once the exit has begun would start a child out of the shutdown's
// reach.
TEST_F(NodeLifecycle, NothingStartsOnceTheExitHasBegun) {
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  // With a payout and a city, go_online goes straight to its lock: no account, no lookup.
  core::NodeConfig settings;
  settings.payout = "payout-account";
  settings.city = "Rome";
  ASSERT_TRUE(core::save_node_config(settings).has_value());
  handle_exit_request(backend.pool.get_executor(), backend.state->supervisor,
                      backend.state->local_serve, backend.state->exit);

  for (const auto& [command, args] :
       {std::pair<std::string, nlohmann::json>{"go_online", nlohmann::json::object()},
        {"start_local_serve", {{"source", "model-a"}}}}) {
    SCOPED_TRACE(command);
    const auto answer = backend.call(command, args);
    EXPECT_FALSE(answer.ok);
    EXPECT_EQ(answer.text, "the app is quitting");
  }
  EXPECT_FALSE(has_child(backend));
  EXPECT_FALSE(std::filesystem::exists(pid_file(backend)));
  EXPECT_EQ(backend.call("get_local_serve").text.find(R"("running":true)"), std::string::npos);
}

}  // namespace
}  // namespace tarnwick::desktop
