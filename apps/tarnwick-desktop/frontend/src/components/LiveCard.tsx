import type { NodeStatusSnapshot } from "../api/types";
import { abbreviate, formatDuration } from "../lib/format";
import type { SessionStats } from "../lib/useSessionStats";
import { useTicker } from "../lib/useTicker";
import { InfoRow } from "./InfoRow";
import { MeterRow } from "./MeterRow";
import { StatTile } from "./StatTile";

export function LiveCard({ status, stats }: { status: NodeStatusSnapshot; stats: SessionStats }) {
  // The online time moves on between status records.
  useTicker(1000);
  const telemetry = status.telemetry;
  const onlineSeconds = stats.onlineSince == null ? 0 : (Date.now() - stats.onlineSince) / 1000;
  return (
    <section className="card live">
      <h2>
        <span className="live-dot" /> Live · {status.state === "training" ? "Training" : "Serving"}
      </h2>
      <div className="bignum">
        <span className="bignum-val">{abbreviate(telemetry?.tokens_per_s ?? 0)}</span>
        <span className="bignum-unit">tokens/s</span>
      </div>
      <div className="tiles">
        <StatTile label="This session" value={abbreviate(stats.tokens)} sub="tokens" />
        <StatTile label="Peak" value={abbreviate(stats.peakTps)} sub="tok/s" />
        <StatTile label="Online" value={formatDuration(onlineSeconds)} />
      </div>
      {telemetry && (
        <>
          <MeterRow label="Memory pressure" value={telemetry.mem_pressure} />
          <InfoRow label="Thermal" value={telemetry.thermal} />
        </>
      )}
    </section>
  );
}
