#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>

#include "tarnwick/base/error.hpp"
#include "tarnwick/base/json_reader.hpp"

namespace tarnwick::core {

// The provider node's live state, in the order of its JSON names.
enum class NodeState { connecting, joining, training, serving, idle, draining, offline };

inline constexpr std::array<std::string_view, 7> node_state_names = {
    "connecting", "joining", "training", "serving", "idle", "draining", "offline"};

// The lower-case name that JSON, the tray and the web UI use.
constexpr std::string_view node_state_name(NodeState state) {
  return node_state_names[static_cast<std::size_t>(state)];
}

struct JobStatus {
  std::uint32_t stage_index = 0;
  std::uint32_t num_stages = 0;
  std::uint32_t replica_index = 0;
  std::uint64_t total_steps = 0;

  friend bool operator==(const JobStatus&, const JobStatus&) = default;
};

struct TelemetrySnapshot {
  std::uint64_t steps_completed = 0;
  float tokens_per_s = 0;
  float local_loss = 0;
  std::optional<float> grad_norm;
  float mem_pressure = 0;
  std::uint64_t peak_mem_bytes = 0;
  float flops = 0;
  std::string thermal;

  friend bool operator==(const TelemetrySnapshot&, const TelemetrySnapshot&) = default;
};

// One status line of the provider node; the backend also makes its own (connecting, offline).
struct NodeStatusSnapshot {
  NodeState state = NodeState::connecting;
  std::string coordinator_url;
  std::string identity_pubkey_hex;
  std::string chip;
  std::optional<std::string> city;
  std::uint64_t free_mem_bytes = 0;
  std::optional<JobStatus> job;
  std::optional<TelemetrySnapshot> telemetry;
  std::uint64_t updated_unix_ms = 0;

  friend bool operator==(const NodeStatusSnapshot&, const NodeStatusSnapshot&) = default;
};

// One line of the status socket (without its line end) as a record. Every key of the record may
// be missing; a failure carries the JSON reader's message and leaves nothing half read.
Result<NodeStatusSnapshot> parse_status_line(std::string_view line);

// The record as compact JSON with all nine keys in order; absent values and floats that are not
// finite are written as null.
std::string serialize_status_snapshot(const NodeStatusSnapshot& snapshot);

constexpr auto json_schema(std::type_identity<NodeState>) {
  return json::variants<NodeState>(node_state_names);
}

constexpr auto json_schema(std::type_identity<JobStatus>) {
  using namespace json;
  return record<JobStatus>("JobStatus", required("stage_index", &JobStatus::stage_index),
                           required("num_stages", &JobStatus::num_stages),
                           required("replica_index", &JobStatus::replica_index),
                           required("total_steps", &JobStatus::total_steps));
}

constexpr auto json_schema(std::type_identity<TelemetrySnapshot>) {
  using namespace json;
  using T = TelemetrySnapshot;
  return record<T>("TelemetrySnapshot", required("steps_completed", &T::steps_completed),
                   required("tokens_per_s", &T::tokens_per_s),
                   required("local_loss", &T::local_loss), optional("grad_norm", &T::grad_norm),
                   required("mem_pressure", &T::mem_pressure),
                   required("peak_mem_bytes", &T::peak_mem_bytes), required("flops", &T::flops),
                   required("thermal", &T::thermal));
}

constexpr auto json_schema(std::type_identity<NodeStatusSnapshot>) {
  using namespace json;
  using S = NodeStatusSnapshot;
  return record<S>("NodeStatusSnapshot", defaulted("state", &S::state),
                   defaulted("coordinator_url", &S::coordinator_url),
                   defaulted("identity_pubkey_hex", &S::identity_pubkey_hex),
                   defaulted("chip", &S::chip), defaulted("city", &S::city),
                   defaulted("free_mem_bytes", &S::free_mem_bytes), defaulted("job", &S::job),
                   defaulted("telemetry", &S::telemetry),
                   defaulted("updated_unix_ms", &S::updated_unix_ms));
}

}  // namespace tarnwick::core
