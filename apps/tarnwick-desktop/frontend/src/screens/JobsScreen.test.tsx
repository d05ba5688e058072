import { render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, onTestFinished, test, vi } from "vitest";

import type { JobRun, NodeStatusSnapshot } from "../api/types";
import { installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { advance } from "../test/timers";
import { collectUnhandledRejections, nextTask } from "../test/unhandled";
import { JobsScreen } from "./JobsScreen";

let ipc: FakeIpc;
let jobsAnswer: () => unknown;

function run(n: number, over: Partial<JobRun> = {}): JobRun {
  return {
    job_id: `job-${String(n).padStart(4, "0")}-abcdef`,
    kind: "train",
    model: `model-${n}`,
    num_stages: 4,
    num_replicas: 2,
    node_count: 8,
    throughput_tokens_per_s: 1234.5,
    state: "running",
    ...over,
  };
}

const status = (state: NodeStatusSnapshot["state"], withJob = true) =>
  ({
    state,
    job: withJob ? { stage_index: 0, num_stages: 3, replica_index: 0, total_steps: 10 } : null,
    telemetry: { tokens_per_s: 2500.4 },
  }) as NodeStatusSnapshot;

beforeEach(() => {
  vi.useFakeTimers();
  // jsdom has no canvas; the drawings stay blank.
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockReturnValue(null);
  jobsAnswer = () => ({ runs: [] });
  ipc = installFakeIpc()
    .reply("get_status", status("offline", false))
    .handle("coordinator_get", ({ path }) => {
      expect(path).toBe("/v1/observability/jobs/list");
      return jobsAnswer();
    });
});

afterEach(() => {
  vi.useRealTimers();
  vi.restoreAllMocks();
});

const hints = () => [...document.querySelectorAll(".hint")].map((h) => h.textContent);
const rows = () => [...document.querySelectorAll(".jobrow")];

test.each([
  [20, ["Showing 12 of 20 live jobs."]],
  [12, []],
])("%d live runs show at most 12 rows", async (count, countHints) => {
  jobsAnswer = () => ({ runs: Array.from({ length: count }, (_, i) => run(i)) });
  render(<JobsScreen />);
  await advance();
  expect(rows()).toHaveLength(12);
  expect(rows()[11]).toHaveTextContent("model-11");
  expect(hints().slice(1)).toEqual(countHints);
});

test("only live runs show, in the coordinator's order, each with badge, title and meta", async () => {
  jobsAnswer = () => ({
    runs: [
      run(1, { state: "done" }),
      run(2, { state: "WARMING", kind: "infer", model: "" }),
      run(3, { state: "Serving", num_stages: 2, num_replicas: 3, node_count: 6, throughput_tokens_per_s: 99.5 }),
      run(4, { state: "queued" }),
      { job_id: 7, state: "running" },
      null,
    ],
  });
  render(<JobsScreen />);
  await advance();
  expect(rows().map((r) => r.querySelector(".jobmodel")!.textContent)).toEqual(["job-0002", "model-3"]);
  const badge = rows()[0].querySelector(".badge")!;
  expect(badge.className).toBe("badge infer");
  expect(badge.textContent).toBe("infer");
  expect(rows()[1].querySelector(".jobmeta")!.textContent).toBe("P2×R3 · 6 nodes · 100 tok/s");
  expect(rows()[0].querySelector("canvas")!.style.height).toBe("92px");
  expect(hints().slice(1)).toEqual([]);
});

test("runs that exist but are not live say that nothing runs", async () => {
  jobsAnswer = () => ({ runs: [run(1, { state: "finished" })] });
  render(<JobsScreen />);
  await advance();
  expect(hints()[1]).toBe("No jobs are running right now.");
});

test("polls every 4 s; a failure shows its text over the last rows until a success", async () => {
  jobsAnswer = () => ({ runs: [run(1)] });
  const { unmount } = render(<JobsScreen />);
  await advance();
  expect(ipc.countOf("coordinator_get")).toBe(1);

  jobsAnswer = () => Promise.reject("coordinator unreachable — is one running? (check the coordinator in Settings)");
  await advance(3999);
  expect(ipc.countOf("coordinator_get")).toBe(1);
  await advance(1);
  expect(ipc.countOf("coordinator_get")).toBe(2);
  expect(hints()[1]).toBe("coordinator unreachable — is one running? (check the coordinator in Settings)");
  expect(rows()).toHaveLength(1);

  jobsAnswer = () => ({ runs: [] });
  await advance(4000);
  expect(hints()[1]).toBe("No jobs are running right now.");
  expect(rows()).toHaveLength(0);

  unmount();
  await advance(20_000);
  expect(ipc.countOf("coordinator_get")).toBe(3);
});

test.each([null, { runs: "soon" }, "x", 5])("a jobs answer without a runs list (%j) shows no jobs", async (answer) => {
  jobsAnswer = () => answer;
  render(<JobsScreen />);
  await advance();
  expect(hints()[1]).toBe("No jobs are running right now.");
});

test("the node's own stage follows its status without restarting the drawing", async () => {
  ipc.reply("get_status", status("training"));
  const { unmount } = render(<JobsScreen />);
  await advance();
  const hint = () => document.querySelector(".card .hint")!.textContent;
  expect(hint()).toBe(
    "You hold stage 0 of 3 — training. Highlighted below; packets are the microbatches flowing through.",
  );
  expect(document.querySelector(".card b")).toHaveTextContent(/^stage 0$/);
  const legend = () => document.querySelector(".minilegend")!.textContent;
  expect(legend()).toBe(" activations → ← gradients2,500 tok/s");
  const canvas = document.querySelector(".card canvas")!;
  expect(canvas).toHaveStyle({ height: "150px" });

  ipc.emit("node-status", status("serving"));
  expect(hint()).toBe(
    "You hold stage 0 of 3 — serving inference. Highlighted below; packets are the tokens flowing through.",
  );
  expect(legend()).toBe(" activations →2,500 tok/s");
  expect(document.querySelector(".card canvas")).toBe(canvas);

  ipc.emit("node-status", status("idle"));
  expect(screen.getByText(/isn't holding a model/)).toHaveTextContent(
    "This node isn't holding a model right now. Go online (My Node) to join a job — when the coordinator places a stage here, it'll animate live.",
  );

  unmount();
  await advance();
  expect(ipc.listenerCount("node-status")).toBe(0);
});

test("a failed status read leaves the node not holding", async () => {
  ipc.fail("get_status", "backend gone");
  render(<JobsScreen />);
  await advance();
  expect(screen.getByText(/isn't holding a model/)).toBeInTheDocument();
});

test("a refused status subscription leaves the screen working and raises nothing", async () => {
  const unhandled = collectUnhandledRejections();
  onTestFinished(unhandled.stop);
  ipc.fail("plugin:event|listen", "Command plugin:event|listen not allowed by ACL");
  jobsAnswer = () => ({ runs: [run(1)] });
  const { unmount } = render(<JobsScreen />);
  await advance();
  await nextTask();
  expect(rows()).toHaveLength(1);
  unmount();
  await nextTask();
  expect(unhandled.reasons).toEqual([]);
});
