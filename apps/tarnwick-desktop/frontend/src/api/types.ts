// Records the web UI reads from the backend and the coordinator, as JSON and without checks.

export type NodeState = "connecting" | "joining" | "training" | "serving" | "idle" | "draining" | "offline";

export interface JobStatus {
  stage_index: number;
  num_stages: number;
  replica_index: number;
  total_steps: number;
}

export interface TelemetrySnapshot {
  steps_completed: number;
  tokens_per_s: number;
  local_loss: number;
  grad_norm?: number | null;
  mem_pressure: number;
  peak_mem_bytes: number;
  flops: number;
  thermal: string;
}

export interface NodeStatusSnapshot {
  state: NodeState;
  coordinator_url: string;
  identity_pubkey_hex: string;
  chip: string;
  city?: string | null;
  free_mem_bytes: number;
  job?: JobStatus | null;
  telemetry?: TelemetrySnapshot | null;
  updated_unix_ms: number;
}

export interface NodeConfig {
  coordinator?: string | null;
  payout?: string | null;
  free_mem_gb?: number | null;
  city?: string | null;
  status_socket?: string | null;
}

export interface Account {
  account_id: string;
  public_key: string;
  kind: "implicit" | "connected";
  implicit_origin?: string | null;
}

export interface LocalServeStatus {
  running: boolean;
  source: string | null;
  endpoint: string;
  token: string | null;
  error: string | null;
}

export interface LoginChallenge {
  nonce: string;
  message: string;
  recipient: string;
  callback_url?: string | null;
}

export interface SignedLogin {
  account_id: string;
  public_key: string;
  message: string;
  recipient: string;
  nonce: string;
  signature: string;
  callback_url?: string;
}

export interface FleetSummary {
  node_count?: number | null;
  aggregate_tokens_per_s: number;
  by_city?: Record<string, unknown> | null;
}

export interface FleetGeoEntry {
  city: string;
  count: number;
}

export interface JobRun {
  job_id: string;
  kind: string;
  model: string;
  num_stages: number;
  num_replicas: number;
  node_count: number;
  throughput_tokens_per_s: number;
  state: string;
}

export interface JobsList {
  runs: JobRun[];
}

export interface LoginResult {
  access_token: string;
}

export interface EarningsSummary {
  accrued_micro_usd: number;
  settled_micro_usd: number;
  pending_micro_usd: number;
  online_seconds: number;
  genesis_points: number;
  founder_number?: number | null;
}
