import { render } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { recordingContext } from "../../test/recordingContext";
import { PipelineCanvas } from "./PipelineCanvas";

let frames: Map<number, FrameRequestCallback>;
let observers: { callback: () => void; disconnected: boolean }[];
let rec: ReturnType<typeof recordingContext>;
let cssWidth: number;

beforeEach(() => {
  frames = new Map();
  observers = [];
  rec = recordingContext();
  cssWidth = 480;
  let nextFrame = 1;
  vi.stubGlobal("requestAnimationFrame", (cb: FrameRequestCallback) => {
    frames.set(nextFrame, cb);
    return nextFrame++;
  });
  vi.stubGlobal("cancelAnimationFrame", (id: number) => frames.delete(id));
  vi.stubGlobal(
    "ResizeObserver",
    class {
      entry = { callback: () => {}, disconnected: false };
      constructor(callback: () => void) {
        this.entry.callback = callback;
        observers.push(this.entry);
      }
      observe() {}
      disconnect() {
        this.entry.disconnected = true;
      }
    },
  );
  vi.stubGlobal("devicePixelRatio", 3);
  vi.spyOn(HTMLCanvasElement.prototype, "getContext").mockImplementation(
    () => rec.ctx as unknown as RenderingContext,
  );
  vi.spyOn(HTMLElement.prototype, "clientWidth", "get").mockImplementation(() => cssWidth);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.restoreAllMocks();
});

/** Runs the one pending animation frame at time t. */
function runFrame(t: number) {
  expect(frames.size).toBe(1);
  const [[id, cb]] = frames;
  frames.delete(id);
  cb(t);
}

test("sizes the backing store by the device pixel ratio, at most 2", () => {
  const { container } = render(<PipelineCanvas numStages={2} mode="train" rate={0} />);
  const canvas = container.querySelector("canvas")!;
  expect(canvas.style.cssText).toBe("width: 100%; height: 130px; display: block;");
  expect([canvas.width, canvas.height]).toEqual([960, 260]);
  expect(rec.ops("setTransform").at(-1)).toEqual([2, 0, 0, 2, 0, 0]);

  cssWidth = 300;
  observers[0].callback();
  expect([canvas.width, canvas.height]).toEqual([600, 260]);
  runFrame(performance.now() + 16);
  expect(rec.ops("clearRect").at(-1)).toEqual([0, 0, 300, 130]);
});

test("new properties change the drawing without restarting it", () => {
  const view = { numStages: 2, rate: 120, myStage: 0 };
  const { rerender } = render(<PipelineCanvas {...view} mode="train" />);
  const t0 = performance.now();
  runFrame(t0 + 16);
  expect(rec.ops("fillText").at(-1)?.[0]).toBe("loss");

  rerender(<PipelineCanvas {...view} mode="infer" />);
  rec.clear();
  runFrame(t0 + 32);
  expect(rec.ops("fillText").at(-1)?.[0]).toBe("out");
  // The packet started in the first frame is still flying: same drawing, not a fresh one.
  expect(rec.ops("arc").filter((a) => a[2] === 3.6)).toHaveLength(1);
  expect(observers).toHaveLength(1);
});

test("a new height restarts the drawing; unmounting stops it", () => {
  const { rerender, unmount, container } = render(<PipelineCanvas numStages={1} mode="infer" rate={0} />);
  rerender(<PipelineCanvas numStages={1} mode="infer" rate={0} height={92} />);
  expect(observers.map((o) => o.disconnected)).toEqual([true, false]);
  expect(container.querySelector("canvas")!.height).toBe(184);
  expect(frames.size).toBe(1);

  unmount();
  expect(frames.size).toBe(0);
  expect(observers[1].disconnected).toBe(true);
});

test("without a 2D context nothing is drawn", () => {
  vi.mocked(HTMLCanvasElement.prototype.getContext).mockReturnValue(null);
  render(<PipelineCanvas numStages={1} mode="train" rate={0} />);
  expect(frames.size).toBe(0);
  expect(observers).toHaveLength(0);
});
