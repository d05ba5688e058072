import type { NodeStatusSnapshot } from "../api/types";
import { isOnlineState, stateLabels } from "../lib/nodeState";

const GIB = 2 ** 30;

export function StatusPill({ status }: { status: NodeStatusSnapshot | null }) {
  const state = status?.state ?? "offline";
  return (
    <span className={`pill ${status && isOnlineState(state) ? "pill-on" : "pill-off"}`}>
      {stateLabels[state] ?? state}
      {status && <em> · {Math.round(status.free_mem_bytes / GIB)} GB</em>}
    </span>
  );
}
