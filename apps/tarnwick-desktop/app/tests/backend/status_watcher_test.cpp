/*
 * Drives the status watcher end to end against a fake node on a loopback socket and checks the
 * node-status events and tray texts the backend emits. Each test starts a FakeStatusNode and
 * builds a BackendHarness. It then points the harness's node holder at the node with point_at, and
 * only after that starts the watchers. The node is declared before the harness, so the harness and
 * its watchers are torn down before the node's thread is joined.
 */
#include <gtest/gtest.h>
#include <sys/socket.h>

#include <atomic>
#include <nlohmann/json.hpp>
#include <thread>

#include "fake_tool.hpp"
#include "support/backend_harness.hpp"
#include "support/fake_status_node.hpp"

namespace tarnwick::desktop {
namespace {

using testing::BackendHarness;
using testing::EmittedEvent;
using testing::FakeStatusNode;
using testing::node_states;
using testing::send_all;
using States = std::vector<std::string>;

// A full status record in training state with a tokens_per_s of 1234.5, which the tray is expected
// to show as 1.2k tok/s.
constexpr char kTrainingLine[] =
    R"({"state":"training","coordinator_url":"ws://c","identity_pubkey_hex":"ab","chip":"x",)"
    R"("city":null,"free_mem_bytes":1,"job":null,"telemetry":{"steps_completed":1,)"
    R"("tokens_per_s":1234.5,"local_loss":0.5,"mem_pressure":0.1,"peak_mem_bytes":2,)"
    R"("flops":3,"thermal":"ok"},"updated_unix_ms":5})";

// A harness whose node holder points at the fake node, by address or under another host name.
void point_at(BackendHarness& backend, const FakeStatusNode& node, const std::string& host = {}) {
  std::string address = node.address();
  if (!host.empty()) address = host + address.substr(address.rfind(':'));
  // Writes the address under the supervisor's async mutex; the 0 is only with_locked's result and
  // is thrown away.
  testing::with_locked(backend.pool, *backend.state->supervisor, [&](core::NodeSupervisor& holder) {
    holder.status_socket = address;
    return 0;
  });
}

// A prefix match, because more events may arrive after the expected ones before the wait looks at
// the list.
bool states_start_with(const std::vector<EmittedEvent>& events, const States& expected) {
  const States states = node_states(events);
  return states.size() >= expected.size() &&
         std::equal(expected.begin(), expected.end(), states.begin());
}

TEST(StatusWatcher, AppliesLinesThenOfflineAtTheEndOfEachConnection) {
  FakeStatusNode node([](int connection, int index) {
    // Only the first connection sends anything. Later connections return at once, so each closes
    // with no lines and yields a bare offline, which is the second offline expected below.
    if (index == 0) {
      // Garbage and an empty line are skipped; CRLF parses like LF; the last line has no LF.
      send_all(connection, std::string("not json\n\n") + kTrainingLine + "\r\n" +
                               R"({"state":"idle"})" + "\n" + R"({"state":"serving"})");
    }
  });
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  point_at(backend, node);
  backend.start_watchers();

  // training, idle and serving come from the three valid lines in order. The first offline ends
  // connection 0 and the second ends connection 1.
  ASSERT_TRUE(backend.shell.wait_for_events([](const auto& events) {
    return states_start_with(events, {"training", "idle", "serving", "offline", "offline"});
  })) << ::testing::PrintToString(node_states(backend.shell.events()));

  // One tray text per applied record. Only the training record carries telemetry, so only its line
  // shows a rate.
  const auto tray = backend.shell.tray_texts();
  ASSERT_GE(tray.size(), 4u);
  EXPECT_EQ(tray[0], "\u25CF  Training a model \u00B7 1.2k tok/s");
  EXPECT_EQ(tray[1], "\u25CF  Waiting for a job");
  EXPECT_EQ(tray[2], "\u25CF  Serving inference");
  EXPECT_EQ(tray[3], "\u25CB  Offline");
  // The event payload keeps the rate unrounded, unlike the tray text.
  const auto first = nlohmann::json::parse(backend.shell.events()[0].payload);
  EXPECT_EQ(first["telemetry"]["tokens_per_s"], 1234.5);
  // The cell holds the last record stored.
  EXPECT_EQ(backend.state->last_status->read().state, core::NodeState::offline);
}

TEST(StatusWatcher, ReachesTheNodeByAddressAndByName) {
  // Each host gets a fresh node and harness; "localhost" has to be looked up by name rather than
  // used as a literal address.
  for (const std::string host : {"127.0.0.1", "localhost"}) {
    FakeStatusNode node([](int connection, int index) {
      if (index == 0) send_all(connection, std::string(R"({"state":"idle"})") + "\n");
    });
    BackendHarness backend(TARNWICK_STANDIN_PATH);
    point_at(backend, node, host);
    backend.start_watchers();

    EXPECT_TRUE(backend.shell.wait_for_events([](const auto& events) {
      return states_start_with(events, {"idle", "offline"});
    })) << host;
  }
}

TEST(StatusWatcher, InvalidUtf8EndsTheConnection) {
  std::atomic<bool> peer_saw_close{false};
  FakeStatusNode node([&](int connection, int index) {
    if (index != 0) return;
    // The idle line is applied first; the line after it is made of bytes that are not valid UTF-8.
    send_all(connection, std::string(R"({"state":"idle"})") + "\n\xff\xfe\n");
    // The node keeps its end open and blocks in recv. A return of 0 is an orderly close from the
    // other side, which shows the watcher hung up.
    char byte;
    peer_saw_close = ::recv(connection, &byte, 1, 0) == 0;  // the watcher hangs up first
  });
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  point_at(backend, node);
  backend.start_watchers();

  ASSERT_TRUE(backend.shell.wait_for_events([](const auto& events) {
    return states_start_with(events, {"idle", "offline"});
  }));
  // The flag is set on the node's thread once recv returns, so it is polled rather than read once.
  EXPECT_TRUE(core::testing::eventually([&] { return peer_saw_close.load(); }));
}

TEST(StatusWatcher, EndlessLineIsDroppedWithoutBufferingIt) {
  // 64 chunks of 1 MiB with no newline, so the whole flood is one line that never ends.
  constexpr std::size_t kFlood = 64 * 1024 * 1024;
  std::atomic<bool> flood_refused{false};
  FakeStatusNode node([&](int connection, int index) {
    if (index != 0) return;
    const std::string chunk(1024 * 1024, 'a');
    std::size_t sent = 0;
    while (sent < kFlood && send_all(connection, chunk)) sent += chunk.size();
    // True only if a send failed before all 64 chunks went out, that is, the watcher closed the
    // connection mid-flood.
    flood_refused = sent < kFlood;
  });
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  point_at(backend, node);
  backend.start_watchers();

  ASSERT_TRUE(backend.shell.wait_for_events(
      [](const auto& events) { return states_start_with(events, {"offline"}); }));
  // Connections are served one at a time on the node's thread, so a second accept can only happen
  // after the flood loop has returned.
  EXPECT_TRUE(core::testing::eventually([&] { return node.connections() >= 2; }));
  EXPECT_TRUE(flood_refused) << "the watcher read the whole flood instead of hanging up";
}

TEST(StatusWatcher, PeerThatClosesAtOnceGivesOfflineForEachConnection) {
  // Every connection is closed as soon as it is accepted, with nothing sent.
  FakeStatusNode node([](int, int) {});
  BackendHarness backend(TARNWICK_STANDIN_PATH);
  point_at(backend, node);
  backend.start_watchers();

  ASSERT_TRUE(backend.shell.wait_for_events([](const auto& events) {
    return states_start_with(events, {"offline", "offline"});
  }));
}

}  // namespace
}  // namespace tarnwick::desktop
