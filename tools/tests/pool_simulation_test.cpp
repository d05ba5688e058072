/*
 * Checks the pool figures fleet_summary, fleet_geo and jobs_list, each a JSON document computed
 * from a time in seconds. The tests require that the figures agree with each other at the same
 * moment, that they change over time, and that jobs move through their states.
 */
#include "pool_simulation.hpp"

#include <gtest/gtest.h>

#include <set>
#include <string>

namespace tarnwick::standin {
namespace {

using nlohmann::json;

TEST(PoolSimulation, SummaryCitiesAndJobsAgreeAtOneMoment) {
  for (const double seconds : {0.0, 12.5, 95.0, 3600.0}) {
    const json summary = fleet_summary(seconds);
    const json geo = fleet_geo(seconds);
    std::uint64_t nodes = 0;
    for (const json& entry : geo) {
      nodes += entry["count"].get<std::uint64_t>();
      EXPECT_EQ(summary["by_city"][entry["city"].get<std::string>()], entry["count"]);
    }
    EXPECT_EQ(summary["node_count"].get<std::uint64_t>(), nodes);
    EXPECT_EQ(summary["by_city"].size(), geo.size());

    double throughput = 0;
    const json jobs = jobs_list(seconds);
    for (const json& run : jobs["runs"]) {
      throughput += run["throughput_tokens_per_s"].get<double>();
      // Each run uses one node per stage and replica, so 4 stages and 2 replicas make 8 nodes.
      EXPECT_EQ(run["node_count"], run["num_stages"].get<int>() * run["num_replicas"].get<int>());
    }
    EXPECT_DOUBLE_EQ(summary["aggregate_tokens_per_s"].get<double>(), throughput);
  }
}

TEST(PoolSimulation, FiguresMoveOverTime) {
  EXPECT_NE(fleet_summary(0), fleet_summary(10));
  EXPECT_NE(fleet_geo(0), fleet_geo(10));
  EXPECT_NE(jobs_list(0), jobs_list(40));
}

TEST(PoolSimulation, JobsWalkThroughTheirLives) {
  std::set<std::string> states;
  // Samples at 0, 30, ..., 150 seconds, six moments in all, must between them show exactly these
  // four states and no other.
  for (double seconds = 0; seconds < 180; seconds += 30) {
    const json jobs = jobs_list(seconds);
    for (const json& run : jobs["runs"]) states.insert(run["state"]);
  }
  EXPECT_EQ(states, (std::set<std::string>{"queued", "warming", "running", "completed"}));
}

}  // namespace
}  // namespace tarnwick::standin
