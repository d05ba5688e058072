/*
 * Benchmarks parsing and serializing one provider status line. The sample is a training snapshot
 * with the job and telemetry parts filled in. The parse benchmark serializes that snapshot once,
 * so only the parsing is timed.
 */
#include <benchmark/benchmark.h>

#include "tarnwick/core/status.hpp"

namespace {

// A status line as the provider node sends it while it trains.
tarnwick::core::NodeStatusSnapshot training_snapshot() {
  using namespace tarnwick::core;
  // The nested job and telemetry records are filled in, so both benchmarks also walk those
  // sub-objects and their float fields.
  return {
      .state = NodeState::training,
      .coordinator_url = "wss://coordinator.tarnwick.net/ws",
      .identity_pubkey_hex = "3b6a27bcceb6a42d62a3a8d02a6f0d73653215771de243a63ac048a18b59da29",
      .chip = "AMD Ryzen 9 7950X + NVIDIA GeForce RTX 4090",
      .city = "Rotterdam",
      .free_mem_bytes = 17179869184,
      .job = JobStatus{.stage_index = 2, .num_stages = 4, .replica_index = 1, .total_steps = 20000},
      .telemetry = TelemetrySnapshot{.steps_completed = 12345,
                                     .tokens_per_s = 5321.25f,
                                     .local_loss = 2.3141592f,
                                     .grad_norm = 0.87f,
                                     .mem_pressure = 0.71f,
                                     .peak_mem_bytes = 21474836480,
                                     .flops = 1.42e14f,
                                     .thermal = "nominal"},
      .updated_unix_ms = 1765000000123};
}

void BM_ParseStatusLine(benchmark::State& state) {
  // Serialized outside the timed loop, so each iteration measures parse_status_line alone on the
  // same text.
  const std::string line = tarnwick::core::serialize_status_snapshot(training_snapshot());
  for (auto _ : state) {
    auto snapshot = tarnwick::core::parse_status_line(line);
    // Keeps the compiler from dropping the otherwise unused parse result.
    benchmark::DoNotOptimize(snapshot);
  }
  // Reports throughput as iterations × line length in bytes.
  state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * line.size()));
}
BENCHMARK(BM_ParseStatusLine);

void BM_SerializeStatusSnapshot(benchmark::State& state) {
  const auto snapshot = training_snapshot();
  for (auto _ : state) {
    auto text = tarnwick::core::serialize_status_snapshot(snapshot);
    // The serialized text is likewise kept alive so the work is not optimized away.
    benchmark::DoNotOptimize(text);
  }
}
BENCHMARK(BM_SerializeStatusSnapshot);

}  // namespace
