import { act, renderHook } from "@testing-library/react";

import type { NodeStatusSnapshot } from "../api/types";
import { nodeStatus, telemetry } from "../test/records";
import { useSessionStats } from "./useSessionStats";

beforeEach(() => {
  vi.useFakeTimers();
  vi.setSystemTime(1_000_000);
});
afterEach(() => vi.useRealTimers());

const working = (rate: number) => nodeStatus({ state: "training", telemetry: telemetry({ tokens_per_s: rate }) });

function setup() {
  const hook = renderHook(({ status }) => useSessionStats(status), {
    initialProps: { status: null as NodeStatusSnapshot | null },
  });
  const receive = (status: NodeStatusSnapshot, afterMs = 0) => {
    act(() => vi.advanceTimersByTime(afterMs));
    hook.rerender({ status });
  };
  return { stats: () => hook.result.current, receive };
}

test("the first online record counts nothing but sets the peak; later records add rate × interval", () => {
  const { stats, receive } = setup();
  expect(stats()).toEqual({ onlineSince: null, tokens: 0, peakTps: 0 });
  receive(working(5000));
  expect(stats()).toEqual({ onlineSince: 1_000_000, tokens: 0, peakTps: 5000 });
  receive(working(100), 2000);
  receive(working(100), 2000);
  expect(stats()).toEqual({ onlineSince: 1_000_000, tokens: 400, peakTps: 5000 });
});

test("a repeated record is a new interval, and a record without telemetry counts at rate 0", () => {
  const { stats, receive } = setup();
  const record = working(100);
  receive(nodeStatus({ state: "joining" }));
  receive({ ...record }, 2000);
  receive({ ...record }, 2000);
  receive(nodeStatus({ state: "idle" }), 2000);
  expect(stats().tokens).toBe(400);
  expect(stats().peakTps).toBe(100);
});

test.each(["draining", "connecting", "offline"] as const)("a %s record ends the period", (state) => {
  const { stats, receive } = setup();
  receive(working(100));
  receive(working(100), 2000);
  receive(nodeStatus({ state }), 2000);
  expect(stats()).toEqual({ onlineSince: null, tokens: 0, peakTps: 0 });
  // The next period starts from nothing; the offline gap is not counted.
  receive(working(50), 10_000);
  expect(stats()).toEqual({ onlineSince: 1_014_000, tokens: 0, peakTps: 50 });
});
