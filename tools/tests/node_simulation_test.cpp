/*
 * Checks the per-second node simulation. simulated_status is called with a fixed profile, a second
 * count and a time in milliseconds, and the tests look at the sequence of states it yields and at
 * which snapshots carry a job and telemetry.
 */
#include "node_simulation.hpp"

#include <gtest/gtest.h>

namespace tarnwick::standin {
namespace {

using core::NodeState;

NodeProfile profile() {
  // The one profile both tests share; 8ULL << 30 is 8 × 2^30 bytes, or 8 GiB, and the key is 64
  // hex characters.
  return NodeProfile{.coordinator_url = "ws://127.0.0.1:7070",
                     .identity_pubkey_hex = std::string(64, 'a'),
                     .chip = "x86_64",
                     .city = "Lisbon",
                     .free_mem_bytes = 8ULL << 30};
}

TEST(NodeSimulation, TrainsAfterJoiningAndNowAndThenServes) {
  std::vector<NodeState> states;
  for (std::uint64_t second = 0; second < 60; ++second) {
    states.push_back(simulated_status(profile(), second, 0).state);
  }
  EXPECT_EQ(states[0], NodeState::connecting);
  EXPECT_EQ(states[1], NodeState::joining);
  EXPECT_EQ(states[2], NodeState::training);
  EXPECT_GE(std::count(states.begin(), states.end(), NodeState::serving), 10);
  EXPECT_GE(std::count(states.begin(), states.end(), NodeState::training), 30);
  // Exactly one connecting state in 60 seconds means the simulation never falls back to connecting
  // after second 0.
  EXPECT_EQ(std::count(states.begin(), states.end(), NodeState::connecting), 1);
}

TEST(NodeSimulation, WorkingStatesCarryAJobAndMovingTelemetry) {
  std::set<float> rates;
  for (std::uint64_t second = 0; second < 40; ++second) {
    const core::NodeStatusSnapshot status = simulated_status(profile(), second, 1234);
    EXPECT_EQ(status.updated_unix_ms, 1234U);
    EXPECT_EQ(status.city, "Lisbon");
    const bool working = status.state == NodeState::training || status.state == NodeState::serving;
    EXPECT_EQ(status.job.has_value(), working) << second;
    EXPECT_EQ(status.telemetry.has_value(), working) << second;
    if (!working) continue;
    EXPECT_LT(status.job->stage_index, status.job->num_stages);
    EXPECT_GE(status.telemetry->mem_pressure, 0);
    EXPECT_LE(status.telemetry->mem_pressure, 1);
    rates.insert(status.telemetry->tokens_per_s);
  }
  // More than 10 distinct token rates over 40 seconds shows that telemetry changes from second to
  // second rather than staying constant.
  EXPECT_GT(rates.size(), 10U);
}

}  // namespace
}  // namespace tarnwick::standin
