/*
 * Runs the built program as a real process with a status socket on a free loopback port, reads its
 * newline-separated status lines over TCP and parses each with core::parse_status_line.
 * NodeStatusTest::start launches the process and waits until the port accepts connections, so
 * StatusConnection objects are created only after start. The tests check the first three states in
 * order, that a later connection starts over at connecting, and the defaults used when no flags
 * are given.
 */
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <sys/time.h>
#include <unistd.h>

#include "support/standin_process.hpp"
#include "tarnwick/core/status.hpp"

namespace tarnwick::standin::testing {
namespace {

using core::NodeState;
using namespace std::chrono_literals;

// A reader of the status socket, as the app connects to it.
class StatusConnection {
 public:
  explicit StatusConnection(std::uint16_t port) : socket_(::socket(AF_INET, SOCK_STREAM, 0)) {
    // SO_RCVTIMEO makes recv fail after 10 s without data, which is how next_line gives up on a
    // stalled stream instead of blocking the test.
    const timeval timeout{.tv_sec = 10, .tv_usec = 0};
    ::setsockopt(socket_, SOL_SOCKET, SO_RCVTIMEO, &timeout, sizeof timeout);
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    connected_ = ::connect(socket_, reinterpret_cast<sockaddr*>(&address), sizeof address) == 0;
  }
  ~StatusConnection() { ::close(socket_); }
  StatusConnection(const StatusConnection&) = delete;
  StatusConnection& operator=(const StatusConnection&) = delete;

  bool connected() const { return connected_; }

  // The next line without its line feed; none when the stream ends or stalls for 10 s.
  std::optional<std::string> next_line() {
    for (;;) {
      // Buffered data is served first, because one recv can bring several lines or part of one;
      // bytes after the first line feed stay in pending_, so pending_ holding "a\nb" returns "a"
      // and keeps "b".
      if (const auto end = pending_.find('\n'); end != std::string::npos) {
        std::string line = pending_.substr(0, end);
        pending_.erase(0, end + 1);
        return line;
      }
      char buffer[4096];
      const ssize_t received = ::recv(socket_, buffer, sizeof buffer, 0);
      // Zero means the peer closed the stream, and a negative value covers the timeout and errors;
      // a partial line still in pending_ is not returned in either case.
      if (received <= 0) return std::nullopt;
      pending_.append(buffer, static_cast<std::size_t>(received));
    }
  }

  core::NodeStatusSnapshot next_status() {
    const auto line = next_line();
    EXPECT_TRUE(line) << "no status line";
    // A missing or unparsable line records a test failure and yields a default snapshot, so the
    // later checks fail instead of the test crashing.
    if (!line) return {};
    auto status = core::parse_status_line(*line);
    EXPECT_TRUE(status) << *line << ": " << (status ? "" : status.error().text());
    return status.value_or(core::NodeStatusSnapshot{});
  }

 private:
  int socket_;
  bool connected_ = false;
  std::string pending_;
};

class NodeStatusTest : public ::testing::Test {
 protected:
  void start(std::vector<std::string> flags) {
    port_ = free_loopback_port();
    std::vector<std::string> args{"node", "run"};
    args.insert(args.end(), flags.begin(), flags.end());
    // The status socket flag gets the same port that wait_until_accepting polls below.
    args.insert(args.end(), {"--status-socket", loopback_address(port_), "--skip-input"});
    // node_ is optional so the process is created here and killed when the fixture is destroyed.
    node_.emplace(TARNWICK_STANDIN_PATH, args);
    ASSERT_TRUE(node_->wait_until_accepting(port_, 10s)) << node_->standard_error();
  }

  std::uint16_t port_ = 0;
  std::optional<StandinProcess> node_;
};

TEST_F(NodeStatusTest, EveryConnectionSeesConnectingThenJoiningThenTrainingWithTelemetry) {
  start({"--coordinator", "ws://127.0.0.1:7070", "--payout", "alice.near", "--free-mem-gb", "16",
         "--city", "Den Haag"});
  StatusConnection connection(port_);
  ASSERT_TRUE(connection.connected());

  const core::NodeStatusSnapshot connecting = connection.next_status();
  EXPECT_EQ(connecting.state, NodeState::connecting);
  EXPECT_EQ(connecting.coordinator_url, "ws://127.0.0.1:7070");
  EXPECT_EQ(connecting.city, "Den Haag");
  // --free-mem-gb 16 gives 16 × 2^30 = 17,179,869,184 bytes.
  EXPECT_EQ(connecting.free_mem_bytes, 17'179'869'184U);
  EXPECT_EQ(connecting.identity_pubkey_hex.size(), 64U);
  EXPECT_GT(connecting.updated_unix_ms, 0U);

  EXPECT_EQ(connection.next_status().state, NodeState::joining);

  const core::NodeStatusSnapshot training = connection.next_status();
  EXPECT_EQ(training.state, NodeState::training);
  ASSERT_TRUE(training.job);
  EXPECT_LT(training.job->stage_index, training.job->num_stages);
  ASSERT_TRUE(training.telemetry);
  EXPECT_GT(training.telemetry->tokens_per_s, 0);
  EXPECT_GT(training.telemetry->local_loss, 0);
  EXPECT_FALSE(training.telemetry->thermal.empty());
  EXPECT_EQ(training.identity_pubkey_hex, connecting.identity_pubkey_hex);

  // A second reader starts from the beginning too.
  StatusConnection again(port_);
  ASSERT_TRUE(again.connected());
  EXPECT_EQ(again.next_status().state, NodeState::connecting);
}

TEST_F(NodeStatusTest, CountsEightGibibytesWithoutAnAllowanceAndNoCity) {
  start({});
  StatusConnection connection(port_);
  ASSERT_TRUE(connection.connected());
  const core::NodeStatusSnapshot status = connection.next_status();
  EXPECT_EQ(status.free_mem_bytes, 8'589'934'592U);
  EXPECT_FALSE(status.city);
  EXPECT_EQ(status.coordinator_url, "");
}

}  // namespace
}  // namespace tarnwick::standin::testing
