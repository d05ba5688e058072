import { useEffect, useRef, useState } from "react";

import type { NodeStatusSnapshot } from "../api/types";
import { isOnlineState } from "./nodeState";

/** Figures of the current online period. */
export interface SessionStats {
  /** Milliseconds since the Unix epoch when the period began. */
  onlineSince: number | null;
  tokens: number;
  peakTps: number;
}

const NO_SESSION: SessionStats = { onlineSince: null, tokens: 0, peakTps: 0 };

/**
 * Counts tokens over the online period: each interval between two online records at the later
 * record's rate. Any record that is not online ends the period.
 */
export function useSessionStats(status: NodeStatusSnapshot | null): SessionStats {
  const [stats, setStats] = useState(NO_SESSION);
  const previous = useRef({ time: 0, online: false });

  // Keyed on the record itself: a repeated record is still a new interval.
  useEffect(() => {
    if (!status) return;
    const online = isOnlineState(status.state);
    const now = Date.now();
    const rate = status.telemetry?.tokens_per_s ?? 0;
    const dt = previous.current.online ? Math.max(0, (now - previous.current.time) / 1000) : 0;
    previous.current = { time: now, online };
    setStats((s) =>
      online
        ? { onlineSince: s.onlineSince ?? now, tokens: s.tokens + rate * dt, peakTps: Math.max(s.peakTps, rate) }
        : NO_SESSION,
    );
  }, [status]);

  return stats;
}
