/*
 * Builds a simulated provider node's status from the number of seconds a connection has lasted. A
 * profile fixed at start holds a random identity, the machine name and the options. Each second
 * maps to a state; training and serving seconds also get a job and telemetry drawn from sine and
 * decay curves of that second. The line source wraps this in a closure that serializes one
 * snapshot per call and stamps it with the wall clock, so every connection sees the same course
 * from its own start.
 */
#include "node_simulation.hpp"

#include <sodium.h>
#include <sys/utsname.h>

#include <array>
#include <chrono>
#include <cmath>

namespace tarnwick::standin {
namespace {

using core::NodeState;

// After joining, the node trains; this many seconds out of every cycle it serves instead.
constexpr std::uint64_t cycle_seconds = 20;
constexpr std::uint64_t serving_seconds = 5;
constexpr std::uint64_t steps_per_second = 3;

double wave(std::uint64_t second, double base, double amplitude, double period) {
  return base + amplitude * std::sin(static_cast<double>(second) * 2 * M_PI / period);
}

// From second 2 the cycle repeats every 20 seconds: seconds 2–16 train, seconds 17–21 serve
// (offsets 15–19), and second 22 starts training again.
NodeState state_at(std::uint64_t second) {
  if (second == 0) return NodeState::connecting;
  if (second == 1) return NodeState::joining;
  return (second - 2) % cycle_seconds >= cycle_seconds - serving_seconds ? NodeState::serving
                                                                         : NodeState::training;
}

core::TelemetrySnapshot telemetry_at(const NodeProfile& profile, std::uint64_t second,
                                     bool serving) {
  // This is only reached from second 2 on, so second - 1 never wraps; second 2 gives 3 steps.
  const std::uint64_t steps = (second - 1) * steps_per_second;
  const double tokens_per_s = serving ? wave(second, 3200, 400, 6) : wave(second, 1800, 250, 9);
  // Loss starts near 5.1 and decays toward 2.1 with a time constant of 600 steps, which is 200
  // seconds, plus a small wiggle.
  const double loss = 2.1 + 3.0 * std::exp(-static_cast<double>(steps) / 600.0) +
                      0.04 * std::sin(static_cast<double>(second) * 1.7);
  const double mem_pressure = wave(second, 0.55, 0.2, 23);
  // Peak memory is 70% of the allowance; the division comes first so the product cannot overflow
  // 64 bits. Thermal becomes "fair" only near the top of the pressure wave, which runs from 0.35
  // to 0.75.
  return core::TelemetrySnapshot{
      .steps_completed = steps,
      .tokens_per_s = static_cast<float>(tokens_per_s),
      .local_loss = static_cast<float>(loss),
      .grad_norm = static_cast<float>(wave(second, 0.8, 0.15, 5)),
      .mem_pressure = static_cast<float>(mem_pressure),
      .peak_mem_bytes = profile.free_mem_bytes / 10 * 7,
      .flops = static_cast<float>(tokens_per_s * 6 * 1.2e8),  // a 120M-parameter model
      .thermal = mem_pressure > 0.7 ? "fair" : "nominal",
  };
}

std::string random_identity_hex() {
  // 32 random bytes give 64 hex digits; sodium_bin2hex also writes a terminating NUL, hence 65
  // characters.
  std::array<unsigned char, 32> key{};
  randombytes_buf(key.data(), key.size());
  std::array<char, 65> hex{};
  sodium_bin2hex(hex.data(), hex.size(), key.data(), key.size());
  return hex.data();
}

std::string machine_name() {
  utsname names{};
  // Uses the machine field of uname; "unknown" is used if the call fails.
  return uname(&names) == 0 ? names.machine : "unknown";
}

std::uint64_t unix_ms_now() {
  const auto since_epoch = std::chrono::system_clock::now().time_since_epoch();
  return static_cast<std::uint64_t>(
      std::chrono::duration_cast<std::chrono::milliseconds>(since_epoch).count());
}

}  // namespace

NodeProfile node_profile(const NodeRunOptions& options) {
  return NodeProfile{.coordinator_url = options.coordinator.value_or(""),
                     .identity_pubkey_hex = random_identity_hex(),
                     .chip = machine_name(),
                     .city = options.city,
                     .free_mem_bytes = options.free_mem_bytes};
}

core::NodeStatusSnapshot simulated_status(const NodeProfile& profile, std::uint64_t second,
                                          std::uint64_t now_unix_ms) {
  core::NodeStatusSnapshot status{.state = state_at(second),
                                  .coordinator_url = profile.coordinator_url,
                                  .identity_pubkey_hex = profile.identity_pubkey_hex,
                                  .chip = profile.chip,
                                  .city = profile.city,
                                  .free_mem_bytes = profile.free_mem_bytes,
                                  .job = std::nullopt,
                                  .telemetry = std::nullopt,
                                  .updated_unix_ms = now_unix_ms};
  const bool serving = status.state == NodeState::serving;
  if (serving || status.state == NodeState::training) {
    // Serving and training report different fixed jobs; only the training job carries a step
    // total.
    status.job =
        serving ? core::JobStatus{.stage_index = 0,
                                  .num_stages = 2,
                                  .replica_index = 1,
                                  .total_steps = 0}
                : core::JobStatus{
                      .stage_index = 1, .num_stages = 4, .replica_index = 0, .total_steps = 20'000};
    status.telemetry = telemetry_at(profile, second, serving);
  }
  return status;
}

StatusLineSource simulated_status_lines(NodeProfile profile) {
  return [profile = std::move(profile)](std::uint64_t second) {
    return core::serialize_status_snapshot(simulated_status(profile, second, unix_ms_now()));
  };
}

}  // namespace tarnwick::standin
