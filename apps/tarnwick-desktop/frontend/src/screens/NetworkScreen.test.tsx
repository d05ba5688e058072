import { render } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { advance } from "../test/timers";
import { NetworkScreen } from "./NetworkScreen";

let ipc: FakeIpc;
let answers: Record<string, () => unknown>;

const SUMMARY = "/v1/observability/fleet/summary";
const GEO = "/v1/observability/fleet/geo";
const summary = { node_count: 12345, aggregate_tokens_per_s: 1234.5, by_city: { Oslo: 1, Lima: 2, Pune: 3 } };

beforeEach(() => {
  vi.useFakeTimers();
  answers = { [SUMMARY]: () => summary, [GEO]: () => [{ city: "Oslo", count: 3 }] };
  ipc = installFakeIpc().handle("coordinator_get", ({ path }) => answers[path as string]());
});

afterEach(() => vi.useRealTimers());

const tiles = () =>
  [...document.querySelectorAll(".tile")].map((t) => [
    t.querySelector(".tilelabel")!.textContent,
    t.querySelector(".tileval")!.textContent,
  ]);
const hint = () => document.querySelector(".card .hint")?.textContent ?? null;
const bars = () =>
  [...document.querySelectorAll(".citybar")].map((b) => [
    b.querySelector(".cityname")!.textContent,
    (b.querySelector(".barfill") as HTMLElement).style.width,
    b.querySelector(".citycount")!.textContent,
  ]);

test("before the first answer the tiles show dashes and nothing reports", () => {
  answers[SUMMARY] = () => new Promise(() => {});
  render(<NetworkScreen />);
  expect(tiles()).toEqual([
    ["Nodes", "—"],
    ["Cities", "—"],
    ["Throughput", "—"],
  ]);
  expect(hint()).toBe("No nodes reporting yet.");
});

test("shows the pool's figures and the top 8 cities, equal counts in the coordinator's order", async () => {
  const counts = [5, 40, 20, 7, 20, 1, 9, 3, 20, 2];
  answers[GEO] = () => counts.map((count, i) => ({ city: `C${i}`, count }));
  render(<NetworkScreen />);
  await advance();
  expect(tiles()).toEqual([
    ["Nodes", "12,345"],
    ["Cities", "3"],
    ["Throughput", "1,235 tok/s"],
  ]);
  expect(bars()).toEqual([
    ["C1", "100%", "40"],
    ["C2", "50%", "20"],
    ["C4", "50%", "20"],
    ["C8", "50%", "20"],
    ["C6", "22.5%", "9"],
    ["C3", "17.5%", "7"],
    ["C0", "12.5%", "5"],
    ["C7", "7.5%", "3"],
  ]);
  expect(hint()).toBeNull();
});

test("a summary without node count or cities still shows the rest", async () => {
  answers[SUMMARY] = () => ({ node_count: null, aggregate_tokens_per_s: 10, by_city: null });
  answers[GEO] = () => [{ city: "Nowhere", count: 0 }];
  render(<NetworkScreen />);
  await advance();
  expect(tiles()).toEqual([
    ["Nodes", "—"],
    ["Cities", "0"],
    ["Throughput", "10 tok/s"],
  ]);
  expect(bars()).toEqual([["Nowhere", "0%", "0"]]);
});

test("a failed poll keeps the last figures and shows its text until a poll succeeds", async () => {
  render(<NetworkScreen />);
  await advance();
  const before = [tiles(), bars()];

  answers[GEO] = () => Promise.reject("coordinator unreachable — is one running? (check the coordinator in Settings)");
  await advance(4000);
  expect(hint()).toBe("coordinator unreachable — is one running? (check the coordinator in Settings)");
  expect([tiles(), bars()]).toEqual(before);

  answers[GEO] = () => ({ cities: [] });
  await advance(4000);
  expect(hint()).toBe("Unexpected answer from the coordinator.");
  expect([tiles(), bars()]).toEqual(before);

  answers[GEO] = () => [];
  await advance(4000);
  expect(hint()).toBe("No nodes reporting yet.");
});

test("polls on a fixed 4 s interval even while answers are outstanding, until unmounted", async () => {
  const slow = deferred();
  answers[SUMMARY] = () => slow.promise;
  const { unmount } = render(<NetworkScreen />);
  await advance(8000);
  expect(ipc.argsOf("coordinator_get").map((a) => a.path)).toEqual([SUMMARY, GEO, SUMMARY, GEO, SUMMARY, GEO]);
  expect(ipc.argsOf("coordinator_get").every((a) => a.token === null)).toBe(true);

  unmount();
  slow.resolve(summary);
  await advance(8000);
  expect(ipc.countOf("coordinator_get")).toBe(6);
});
