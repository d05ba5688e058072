import { act, render, screen } from "@testing-library/react";

import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { PoolCard } from "./PoolCard";

let ipc: FakeIpc;
let answers: ReturnType<typeof deferred>[];

beforeEach(() => {
  vi.useFakeTimers();
  answers = [];
  ipc = installFakeIpc().handle("coordinator_get", () => {
    const answer = deferred();
    answers.push(answer);
    return answer.promise;
  });
});
afterEach(() => vi.useRealTimers());

const calls = () => ipc.countOf("coordinator_get");
const wait = (ms: number) => act(() => vi.advanceTimersByTimeAsync(ms));
const settle = (f: () => void) => act(async () => f());

test("the next call starts 5 s after the previous one ended, never while one is in flight", async () => {
  render(<PoolCard />);
  await wait(0);
  expect(calls()).toBe(1);
  expect(ipc.argsOf("coordinator_get")[0]).toEqual({ path: "/v1/observability/fleet/summary", token: null });
  await wait(20_000);
  expect(calls()).toBe(1);

  await settle(() => answers[0].resolve({ node_count: 1234, aggregate_tokens_per_s: 2.5e6, by_city: { Oslo: 1, Lima: 2 } }));
  await wait(4999);
  expect(calls()).toBe(1);
  await wait(1);
  expect(calls()).toBe(2);

  // A failure keeps the last figures and still schedules the next call.
  await settle(() => answers[1].reject("coordinator unreachable"));
  const tiles = [...document.querySelectorAll(".tile")].map((t) => t.textContent);
  expect(tiles).toEqual([
    `${(1234).toLocaleString()}Providers online`,
    "2.5MFlowing now · tok/s across the pool",
    "2Cities",
  ]);
  await wait(5000);
  expect(calls()).toBe(3);
});

test("shows the hint until the first summary and counts absent figures as 0", async () => {
  render(<PoolCard />);
  expect(screen.getByText("Reading the network…")).toBeInTheDocument();
  await wait(0);
  await settle(() => answers[0].resolve({ aggregate_tokens_per_s: 12 }));
  expect(screen.queryByText("Reading the network…")).toBeNull();
  expect([...document.querySelectorAll(".tileval")].map((t) => t.textContent)).toEqual(["0", "12", "0"]);
});

test("unmounting cancels the pending timer and ignores a call in flight", async () => {
  const first = render(<PoolCard />);
  await wait(0);
  await settle(() => answers[0].resolve({ aggregate_tokens_per_s: 1 }));
  first.unmount();
  await wait(60_000);
  expect(calls()).toBe(1);

  render(<PoolCard />).unmount();
  await wait(0);
  await settle(() => answers[1].resolve({ aggregate_tokens_per_s: 1 }));
  await wait(60_000);
  expect(calls()).toBe(2);
});
