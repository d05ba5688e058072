import { recordingContext } from "../../test/recordingContext";
import {
  createPipelineState,
  drawPipelineFrame,
  packetInterval,
  type FlowPacket,
  type PipelineView,
} from "./pipelineFrame";

// 480 × 130 with 3 stages: points at x = 40, 140, 240, 340, 440 on the middle line y = 65.
const W = 480;
const H = 130;
const train: PipelineView = { numStages: 3, mode: "train", rate: 0 };

/** Runs frames every `step` ms from `from` for `span` ms and returns the packet start times. */
function startTimes(view: PipelineView, from: number, span: number, step: number) {
  const { ctx, clear } = recordingContext();
  const state = createPipelineState(from - step);
  const starts: number[] = [];
  for (let t = from; t <= from + span; t += step) {
    const before = state.lastStart;
    drawPipelineFrame(ctx, state, view, W, H, t);
    if (state.lastStart !== before) starts.push(t);
    clear();
  }
  return starts;
}

function packet(p: Partial<FlowPacket>): FlowPacket {
  return { pos: 1, dir: 1, lane: 0, color: "#6ea8fe", speed: 1, ...p };
}

/** One frame 50 ms after the last, with no new packet due. */
function step(view: PipelineView, packets: FlowPacket[]) {
  const rec = recordingContext();
  const state = createPipelineState(10_000);
  state.lastStart = 10_050;
  state.packets = packets;
  drawPipelineFrame(rec.ctx, state, view, W, H, 10_050);
  return { ...rec, state };
}

describe("packet starts", () => {
  test.each([
    [0, 1250],
    [60, 1250],
    [120, 1000],
    [1200, 100],
    [2160, 1000 / 18],
    [1e6, 1000 / 18],
  ])("rate %d starts a packet every %d ms", (rate, interval) => {
    expect(packetInterval(rate)).toBeCloseTo(interval, 6);
    const stepMs = 4;
    const starts = startTimes({ numStages: 1, mode: "infer", rate }, 100_000, 10_000, stepMs);
    expect(starts[0]).toBe(100_000);
    const gaps = starts.slice(1).map((t, i) => t - starts[i]);
    expect(gaps.length).toBeGreaterThanOrEqual(Math.floor(10_000 / (interval + stepMs)));
    for (const gap of gaps) {
      expect(gap).toBeGreaterThan(interval);
      expect(gap).toBeLessThanOrEqual(interval + stepMs);
    }
  });

  test("a rate that is not a number starts none", () => {
    expect(startTimes({ ...train, rate: Number.NaN }, 100_000, 5_000, 16)).toEqual([]);
  });

  test("a new packet takes its lane, colour and speed from the time", () => {
    const t = 123_456;
    const state = createPipelineState(t - 16);
    drawPipelineFrame(recordingContext().ctx, state, train, W, H, t);
    const interval = packetInterval(0);
    const colors = ["#6ea8fe", "#38d39f", "#f778ba", "#f59e0b", "#a78bfa", "#22d3ee"];
    expect(state.packets).toHaveLength(1);
    const [p] = state.packets;
    expect(p.dir).toBe(1);
    expect(p.lane).toBeCloseTo((Math.sin(0.011 * t) + Math.sin(0.007 * t)) / 2, 9);
    expect(p.speed).toBeCloseTo(1.1 + 0.5 * Math.sin(0.003 * t), 9);
    expect(p.color).toBe(colors[Math.floor((t / interval) % 6)]);
    expect(p.pos).toBeCloseTo(p.speed * 0.016 * 1.8, 9);
  });

  test("never more than 80 packets live", () => {
    const state = createPipelineState(0);
    state.packets = Array.from({ length: 80 }, () => packet({ pos: 1 }));
    drawPipelineFrame(recordingContext().ctx, state, train, W, H, 5_000);
    expect(state.packets).toHaveLength(80);
    expect(state.lastStart).toBe(0);
  });
});

describe("packet motion", () => {
  test("in train mode a packet turns back red at the end and leaves at data", () => {
    const { state } = step(train, [packet({ pos: 3.95 })]);
    expect(state.packets).toEqual([packet({ pos: 4, dir: -1, color: "#f43f5e" })]);

    const back = step(train, [packet({ pos: 0.05, dir: -1, color: "#f43f5e" })]);
    expect(back.state.packets).toEqual([]);
  });

  test("in infer mode a packet leaves at the output end; returning ones finish their way", () => {
    const infer = { ...train, mode: "infer" as const };
    const returning = packet({ pos: 2, dir: -1, color: "#f43f5e" });
    const { state } = step(infer, [packet({ pos: 3.95 }), returning]);
    expect(state.packets).toEqual([{ ...returning, pos: 2 - 0.05 * 1.8 }]);
  });

  test("a frame after a long pause moves by at most 50 ms", () => {
    const state = createPipelineState(0);
    state.lastStart = 60_000;
    state.packets = [packet({ pos: 1, speed: 1 })];
    drawPipelineFrame(recordingContext().ctx, state, train, W, H, 60_000);
    expect(state.packets[0].pos).toBeCloseTo(1 + 0.05 * 1.8, 9);
    expect(state.elapsed).toBeCloseTo(0.05, 9);
    expect(state.prevFrame).toBe(60_000);
  });

  test("a packet is drawn with a fading trail behind it and a glowing head", () => {
    const { calls } = step(train, [packet({ pos: 2, dir: -1, lane: 0.5, color: "#f43f5e", speed: 0 })]);
    const start = calls.findIndex((c) => c.op === "set fillStyle" && c.args[0] === "#f43f5e");
    const seq = calls
      .slice(start)
      .filter((c) => ["arc", "fill", "set globalAlpha", "set shadowBlur", "set shadowColor"].includes(c.op))
      .slice(0, 13)
      .map((c) => [c.op, ...c.args.slice(0, 3)]);
    const y = 65 + 0.5 * 0.22 * 130;
    expect(seq).toEqual([
      ["set globalAlpha", expect.closeTo(0.36)],
      ["arc", 245, y, expect.closeTo(2.7)],
      ["fill"],
      ["set globalAlpha", expect.closeTo(0.24)],
      ["arc", 250, y, expect.closeTo(2.2)],
      ["fill"],
      ["set globalAlpha", expect.closeTo(0.12)],
      ["arc", 255, y, expect.closeTo(1.7)],
      ["fill"],
      ["set globalAlpha", 1],
      ["set shadowColor", "#f43f5e"],
      ["set shadowBlur", 10],
      ["arc", 240, y, 3.6],
    ]);
    const afterHead = calls.slice(calls.findIndex((c) => c.op === "arc" && c.args[2] === 3.6));
    expect(afterHead.slice(1, 3)).toEqual([
      { op: "fill", args: [] },
      { op: "set shadowBlur", args: [0] },
    ]);
  });
});

describe("stages and labels", () => {
  const ring = "rgba(56,211,159,0.9)";

  test("links run between neighbouring points with the blue-to-green gradient", () => {
    const { ops } = step(train, []);
    const gradients = ops("createLinearGradient");
    expect(gradients).toEqual([0, 1, 2, 3].map((i) => [40 + 100 * i, 65, 140 + 100 * i, 65]));
    expect(ops("clearRect")).toEqual([[0, 0, W, H]]);
  });

  test("this node's stage is larger, green and ringed; labels count from 0", () => {
    const { calls, ops } = step({ ...train, myStage: 1 }, []);
    expect(ops("createRadialGradient")).toEqual([
      [140, 65, 2, 140, 65, 10],
      [240, 65, 2, 240, 65, 13],
      [340, 65, 2, 340, 65, 10],
    ]);
    const ringAt = calls.findIndex((c) => c.op === "set strokeStyle" && c.args[0] === ring);
    const ringArc = calls.slice(ringAt).find((c) => c.op === "arc")!;
    // elapsed is 0.05 s after one frame
    expect(ringArc.args.slice(0, 3)).toEqual([240, 65, 13 + 6 + 4 * Math.sin(0.15)]);
    expect(ops("fillText")).toEqual([
      ["0", 140, 65],
      ["1", 240, 65],
      ["2", 340, 65],
      ["data", 40, 43],
      ["loss", 440, 43],
    ]);
  });

  test.each([-1, 3, 7, null, undefined, 0.5])("myStage %s highlights nothing", (myStage) => {
    const { calls, ops } = step({ ...train, myStage }, []);
    expect(calls.some((c) => c.args[0] === ring || c.args[0] === "#38d39f")).toBe(false);
    expect(ops("createRadialGradient").map((a) => a[5])).toEqual([10, 10, 10]);
  });

  test("the end label reads out in infer mode", () => {
    const { ops } = step({ ...train, mode: "infer" }, []);
    expect(ops("fillText").at(-1)).toEqual(["out", 440, 43]);
  });

  test("a stage count that is not a whole number draws a bare link", () => {
    const { ops } = step({ ...train, numStages: Number.NaN }, [packet({ pos: 0.5 })]);
    expect(ops("createRadialGradient")).toEqual([]);
    expect(ops("createLinearGradient")).toEqual([[40, 65, 440, 65]]);
  });
});
