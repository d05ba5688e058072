import type { NodeStatusSnapshot, TelemetrySnapshot } from "../api/types";

/** A node status record as the backend sends it; offline with nothing set unless overridden. */
export function nodeStatus(overrides: Partial<NodeStatusSnapshot> = {}): NodeStatusSnapshot {
  return {
    state: "offline",
    coordinator_url: "",
    identity_pubkey_hex: "",
    chip: "",
    city: null,
    free_mem_bytes: 0,
    job: null,
    telemetry: null,
    updated_unix_ms: 0,
    ...overrides,
  };
}

export function telemetry(overrides: Partial<TelemetrySnapshot> = {}): TelemetrySnapshot {
  return {
    steps_completed: 0,
    tokens_per_s: 0,
    local_loss: 0,
    grad_norm: null,
    mem_pressure: 0,
    peak_mem_bytes: 0,
    flops: 0,
    thermal: "nominal",
    ...overrides,
  };
}
