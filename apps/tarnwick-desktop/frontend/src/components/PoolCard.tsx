import { useEffect, useState } from "react";

import { coordinatorApi } from "../api/coordinatorApi";
import type { FleetSummary } from "../api/types";
import { abbreviate, formatCount } from "../lib/format";
import { StatTile } from "./StatTile";

const PAUSE_MS = 5000;

/** The pool at a glance while the node waits for work. */
export function PoolCard() {
  const [summary, setSummary] = useState<FleetSummary | null>(null);

  // The next call starts 5 s after the last one ended, so a slow coordinator never gets two at once.
  useEffect(() => {
    let mounted = true;
    let timer: ReturnType<typeof setTimeout> | undefined;
    const poll = () => {
      coordinatorApi
        .fleetSummary()
        .then(
          (s) => mounted && setSummary(s),
          () => {}, // keep the last figures
        )
        .then(() => {
          if (mounted) timer = setTimeout(poll, PAUSE_MS);
        });
    };
    poll();
    return () => {
      mounted = false;
      clearTimeout(timer);
    };
  }, []);

  return (
    <section className="card pulse">
      <h2>
        <span className="pulse-ring" /> In the pool
      </h2>
      <p className="hint">Your Mac is online and available. We'll put it to work the moment a job matches.</p>
      {summary ? (
        <div className="tiles">
          <StatTile label="Providers online" value={formatCount(summary.node_count ?? 0)} />
          <StatTile label="Flowing now" value={abbreviate(summary.aggregate_tokens_per_s)} sub="tok/s across the pool" />
          <StatTile label="Cities" value={formatCount(Object.keys(summary.by_city ?? {}).length)} />
        </div>
      ) : (
        <p className="hint">Reading the network…</p>
      )}
    </section>
  );
}
