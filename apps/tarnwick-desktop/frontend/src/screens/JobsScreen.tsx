import { useEffect, useState } from "react";

import { unlistenLater } from "../api/bridge";
import { coordinatorApi } from "../api/coordinatorApi";
import { desktopApi, onNodeStatus } from "../api/desktopApi";
import type { JobRun, NodeStatusSnapshot } from "../api/types";
import { PipelineCanvas } from "../components/pipeline/PipelineCanvas";
import { formatTokPerS } from "../lib/format";
import { isBusyState } from "../lib/nodeState";
import { usePolling } from "../lib/usePolling";

export const liveJobStates = ["running", "warming", "training", "serving"];
const MAX_SHOWN = 12;

// A run without a text id or state cannot be told apart or judged live; it is left out.
const isLive = (run: JobRun) =>
  typeof run?.job_id === "string" &&
  typeof run.state === "string" &&
  liveJobStates.includes(run.state.toLowerCase());

export function JobsScreen() {
  const [status, setStatus] = useState<NodeStatusSnapshot | null>(null);
  const [runs, setRuns] = useState<JobRun[]>([]);
  const [error, setError] = useState<string | null>(null);

  useEffect(() => {
    desktopApi.getStatus().then(setStatus, () => {});
    return unlistenLater(onNodeStatus(setStatus));
  }, []);

  usePolling(() => {
    coordinatorApi.jobsList().then(
      (list) => {
        setRuns(Array.isArray(list?.runs) ? list.runs : []);
        setError(null);
      },
      (e) => setError(String(e)),
    );
  }, 4000);

  const job = status?.job ?? null;
  const holding = !!job && isBusyState(status?.state);
  const infer = status?.state === "serving";
  const rate = status?.telemetry?.tokens_per_s ?? 0;
  const live = runs.filter(isLive);
  const shown = live.slice(0, MAX_SHOWN);

  return (
    <div className="stack">
      <section className="card">
        <h2>On this node</h2>
        {holding ? (
          <>
            <p className="hint">
              You hold <b>stage {job.stage_index}</b> of {job.num_stages} —{" "}
              {infer ? "serving inference" : "training"}. Highlighted below; packets are the{" "}
              {infer ? "tokens" : "microbatches"} flowing through.
            </p>
            <PipelineCanvas
              numStages={job.num_stages}
              mode={infer ? "infer" : "train"}
              rate={rate}
              myStage={job.stage_index}
              height={150}
            />
            <div className="minilegend">
              <span>
                <span className="dot fwd" /> activations →
              </span>
              {!infer && (
                <span>
                  <span className="dot grad" /> ← gradients
                </span>
              )}
              <span>{formatTokPerS(rate)}</span>
            </div>
          </>
        ) : (
          <p className="hint">
            This node isn't holding a model right now. Go online (My Node) to join a job — when the
            coordinator places a stage here, it'll animate live.
          </p>
        )}
      </section>
      <section className="card">
        <h2>Network jobs</h2>
        {error ? (
          <p className="hint">{error}</p>
        ) : live.length === 0 ? (
          <p className="hint">No jobs are running right now.</p>
        ) : (
          live.length > MAX_SHOWN && (
            <p className="hint">
              Showing {shown.length} of {live.length} live jobs.
            </p>
          )
        )}
        <div className="joblist">
          {shown.map((run) => (
            <div className="jobrow" key={run.job_id}>
              <div className="jobhead">
                <span className={`badge ${run.kind}`}>{String(run.kind)}</span>
                <span className="jobmodel">{String(run.model || run.job_id.slice(0, 8))}</span>
                <span className="jobmeta">
                  {`P${run.num_stages}×R${run.num_replicas} · ${run.node_count} nodes · ${formatTokPerS(run.throughput_tokens_per_s)}`}
                </span>
              </div>
              <PipelineCanvas
                numStages={run.num_stages}
                mode={run.kind === "infer" ? "infer" : "train"}
                rate={run.throughput_tokens_per_s}
                height={92}
              />
            </div>
          ))}
        </div>
      </section>
    </div>
  );
}
