import { useState } from "react";

import { coordinatorApi } from "../api/coordinatorApi";
import type { FleetGeoEntry, FleetSummary } from "../api/types";
import { StatTile as SimpleTile } from "../components/StatTile";
import { formatCount, formatTokPerS } from "../lib/format";
import { usePolling } from "../lib/usePolling";

const TOP_CITIES = 8;

/** The cities with the most nodes; equal counts keep the coordinator's order (sort is stable). */
function topCities(geo: FleetGeoEntry[]): FleetGeoEntry[] {
  if (!Array.isArray(geo)) throw "Unexpected answer from the coordinator.";
  return geo
    .filter((entry) => entry && typeof entry === "object")
    .sort((a, b) => b.count - a.count)
    .slice(0, TOP_CITIES);
}

export function NetworkScreen() {
  const [summary, setSummary] = useState<FleetSummary | null>(null);
  const [cities, setCities] = useState<FleetGeoEntry[]>([]);
  const [error, setError] = useState<string | null>(null);

  usePolling(() => {
    Promise.all([coordinatorApi.fleetSummary(), coordinatorApi.fleetGeo()])
      .then(([fleet, geo]) => {
        setCities(topCities(geo));
        setSummary(fleet);
        setError(null);
      })
      .catch((e) => setError(String(e)));
  }, 4000);

  const top = cities[0]?.count ?? 0;
  return (
    <div className="stack">
      <div className="tiles">
        <SimpleTile label="Nodes" value={summary ? formatCount(summary.node_count) : "—"} />
        <SimpleTile label="Cities" value={summary ? String(Object.keys(summary.by_city ?? {}).length) : "—"} />
        <SimpleTile label="Throughput" value={summary ? formatTokPerS(summary.aggregate_tokens_per_s) : "—"} />
      </div>
      <section className="card">
        <h2>Top cities</h2>
        {error ? (
          <p className="hint">{error}</p>
        ) : (
          cities.length === 0 && <p className="hint">No nodes reporting yet.</p>
        )}
        {cities.map((c) => (
          <div className="citybar" key={String(c.city)}>
            <span className="cityname">{String(c.city)}</span>
            <div className="bartrack">
              {/* A top count of 0 leaves every bar empty. */}
              <div className="barfill" style={{ width: `${top > 0 ? (c.count / top) * 100 : 0}%` }} />
            </div>
            <span className="citycount">{String(c.count)}</span>
          </div>
        ))}
      </section>
    </div>
  );
}
