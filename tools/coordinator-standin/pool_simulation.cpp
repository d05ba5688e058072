/*
 * Computes the simulated pool as pure functions of elapsed seconds over two fixed tables, cities
 * and jobs. Node counts per city and throughput per replica follow sine waves whose periods and
 * phases come from each entry's index. Job states step through a six-phase life every 30 s. The
 * summary, the city list and the job list all use the same helpers, so figures taken at one moment
 * match.
 */
#include "pool_simulation.hpp"

#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

namespace tarnwick::standin {
namespace {

using nlohmann::json;

// A figure that swings around `base` by `amplitude` over `period` seconds.
double wave(double seconds, double base, double amplitude, double period, double phase) {
  // One full cycle lasts `period` seconds; `phase` is in radians.
  return base + amplitude * std::sin(seconds * 2 * M_PI / period + phase);
}

struct City {
  std::string_view name;
  double nodes;
};

constexpr std::array cities{
    City{"Amsterdam", 14}, City{"Berlin", 11}, City{"Toronto", 9},   City{"Seoul", 8},
    City{"Singapore", 7},  City{"Lisbon", 6},  City{"São Paulo", 5}, City{"Nairobi", 3},
};

std::uint64_t city_nodes(const City& city, std::size_t index, double seconds) {
  // The period grows by 7 s per index and the phase equals the index, so cities drift apart. For
  // example, Amsterdam (index 0) swings 14 ± 4.67 over 40 s.
  const double count = wave(seconds, city.nodes, city.nodes / 3, 40 + 7.0 * index, index);
  // Rounded to whole nodes, and at least 1 even if a wave dips below that.
  return static_cast<std::uint64_t>(std::max(1.0, std::round(count)));
}

struct Job {
  std::string_view job_id;
  std::string_view kind;
  std::string_view model;
  std::uint32_t num_stages;
  std::uint32_t num_replicas;
  double tokens_per_s;  // per replica while live
};

constexpr std::array jobs{
    Job{"7c1e94a0b3d24f6e", "train", "nanogpt-mini", 4, 2, 2400},
    Job{"a93f0d5e61c84b27", "infer", "qwen3-8b", 2, 3, 5200},
    Job{"3b6d2f8e0c9a4175", "train", "", 3, 1, 1600},
    Job{"e05a7c3f9b1d4e82", "infer", "nanogpt-tiny", 1, 2, 8800},
    Job{"58d4b1e7a2f04c39", "train", "qwen3-8b", 8, 2, 900},
};

// Each job walks through its life, one phase per 30 s, offset by its place in the list.
constexpr std::array<std::string_view, 6> life{"queued",  "warming", "running",
                                               "running", "running", "completed"};

std::string_view job_state(std::size_t index, double seconds) {
  // Each job starts two phases ahead of the one before it. For example, at 95 s job 2 is at phase
  // 3 + 4 = 7, and 7 % 6 = 1 gives "warming".
  const auto phase = static_cast<std::uint64_t>(seconds / 30) + index * 2;
  return life[phase % life.size()];
}

bool is_live(std::string_view state) { return state == "running" || state == "warming"; }

double job_throughput(const Job& job, std::size_t index, double seconds) {
  // Warming jobs already report throughput; queued and completed ones report 0.
  if (!is_live(job_state(index, seconds))) return 0;
  const double per_replica = wave(seconds, job.tokens_per_s, job.tokens_per_s / 5, 17, index);
  // Totals over all replicas, rounded to one decimal; for example, 2400 × 2 = 4800 at the wave's
  // midpoint.
  return std::round(per_replica * job.num_replicas * 10) / 10;
}

}  // namespace

json fleet_summary(double seconds) {
  std::uint64_t node_count = 0;
  json by_city = json::object();
  for (std::size_t i = 0; i < cities.size(); ++i) {
    const std::uint64_t nodes = city_nodes(cities[i], i, seconds);
    by_city[std::string(cities[i].name)] = nodes;
    node_count += nodes;
  }
  double tokens_per_s = 0;
  // The aggregate sums the same rounded per-job figures that jobs_list reports.
  for (std::size_t i = 0; i < jobs.size(); ++i) tokens_per_s += job_throughput(jobs[i], i, seconds);
  return {
      {"node_count", node_count}, {"aggregate_tokens_per_s", tokens_per_s}, {"by_city", by_city}};
}

json fleet_geo(double seconds) {
  json entries = json::array();
  for (std::size_t i = 0; i < cities.size(); ++i) {
    entries.push_back({{"city", cities[i].name}, {"count", city_nodes(cities[i], i, seconds)}});
  }
  return entries;
}

json jobs_list(double seconds) {
  json runs = json::array();
  for (std::size_t i = 0; i < jobs.size(); ++i) {
    const Job& job = jobs[i];
    runs.push_back({{"job_id", job.job_id},
                    {"kind", job.kind},
                    {"model", job.model},
                    {"num_stages", job.num_stages},
                    {"num_replicas", job.num_replicas},
                    {"node_count", job.num_stages * job.num_replicas},
                    {"throughput_tokens_per_s", job_throughput(job, i, seconds)},
                    {"state", job_state(i, seconds)}});
  }
  return {{"runs", runs}};
}

}  // namespace tarnwick::standin
