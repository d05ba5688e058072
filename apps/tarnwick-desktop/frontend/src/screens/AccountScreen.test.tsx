import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { sessionToken, setSessionToken } from "../api/coordinatorApi";
import type { Account, EarningsSummary } from "../api/types";
import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { advance } from "../test/timers";
import { AccountScreen, formatMicroUsd, formatOnlineTime } from "./AccountScreen";

let ipc: FakeIpc;
let coordinator: Record<string, (args: Record<string, unknown>) => unknown>;

const ID = "7".repeat(64);
const implicit: Account = { account_id: ID, public_key: "pk", kind: "implicit" };
const challenge = { nonce: "n1", message: "sign me", recipient: "tarnwick" };
const signed = { account_id: ID, public_key: "pk", message: "sign me", recipient: "tarnwick", nonce: "n1", signature: "sig" };
const earnings: EarningsSummary = {
  accrued_micro_usd: 1_234_567,
  settled_micro_usd: 0,
  pending_micro_usd: 50,
  online_seconds: 7500,
  genesis_points: 1234567,
  founder_number: 0,
};

beforeEach(() => {
  vi.useFakeTimers();
  setSessionToken(null);
  coordinator = {
    "/v1/auth/challenge": () => challenge,
    "/v1/auth/login": () => ({ access_token: "tok-1" }),
    "/v1/observability/earnings/mine": () => earnings,
  };
  const route = (args: Record<string, unknown>) => coordinator[args.path as string](args);
  ipc = installFakeIpc()
    .reply("get_account", implicit)
    .reply("sign_login_challenge", signed)
    .handle("coordinator_post", route)
    .handle("coordinator_get", route);
});

afterEach(() => vi.useRealTimers());

async function show() {
  const view = render(<AccountScreen />);
  await advance();
  return view;
}

const signInButton = () => screen.queryByRole("button", { name: /^Sign(ing)? in/ });
const rows = () =>
  [...document.querySelectorAll(".row")].map((r) => [r.querySelector(".k")!.textContent, r.querySelector(".v")!.textContent]);
const headings = () => [...document.querySelectorAll("h2")].map((h) => h.textContent);

test.each([
  [1_234_567, "$1.2346"],
  [0, "$0.0000"],
  [50, "$0.0001"],
  [49, "$0.0000"],
  [123_450, "$0.1235"],
  [1e12, "$1000000.0000"],
])("formatMicroUsd(%d) is %s", (micro, text) => {
  expect(formatMicroUsd(micro)).toBe(text);
});

test.each([
  [59, "0m"],
  [3599, "59m"],
  [3600, "1h 0m"],
  [7500, "2h 5m"],
  [90_000, "25h 0m"],
])("formatOnlineTime(%d) is %s", (seconds, text) => {
  expect(formatOnlineTime(seconds)).toBe(text);
});

test("shows Loading… until the account arrives, then the account whole", async () => {
  const account = deferred();
  ipc.handle("get_account", () => account.promise);
  render(<AccountScreen />);
  expect(document.querySelector(".stack")!.textContent).toBe("Loading…");
  account.resolve(implicit);
  await advance();
  expect(rows()).toEqual([
    ["Account", ID],
    ["Type", "Created for you"],
  ]);
  expect(document.querySelector(".row .v")).toHaveStyle({ fontFamily: "monospace", fontSize: "12px" });
  expect(headings()).toEqual(["Your account", "Balance & transfer"]);
  expect(screen.getByRole("button", { name: "Connect wallet & transfer (coming soon)" })).toBeDisabled();
});

test.each([
  ["no account", () => null],
  ["a failed read", () => Promise.reject("boom")],
])("%s shows No account yet.", async (_, answer) => {
  ipc.handle("get_account", answer);
  await show();
  expect(document.querySelector(".card")!.textContent).toBe("Your accountNo account yet.");
  expect(headings()).toEqual(["Your account", "Balance & transfer"]);
});

test("a connected account gets no sign-in", async () => {
  ipc.reply("get_account", { ...implicit, kind: "connected" });
  await show();
  expect(rows()[1]).toEqual(["Type", "Connected"]);
  expect(signInButton()).toBeNull();
});

test("signing in runs challenge, signature, login and earnings in turn", async () => {
  const login = deferred();
  coordinator["/v1/auth/login"] = () => login.promise;
  await show();
  expect(screen.getByText(/Sign in to see your earnings/)).toHaveTextContent(
    "Sign in to see your earnings. Your key stays in the system keychain — the app signs locally, no wallet needed.",
  );
  fireEvent.click(signInButton()!);
  await advance();
  expect(signInButton()).toHaveTextContent("Signing in…");
  expect(signInButton()).toBeDisabled();

  login.resolve({ access_token: "tok-1" });
  await advance();
  expect(ipc.calls.filter((c) => !c.cmd.startsWith("get_")).map((c) => [c.cmd, c.args])).toEqual([
    ["coordinator_post", { path: "/v1/auth/challenge", body: {}, token: null }],
    ["sign_login_challenge", { challenge }],
    ["coordinator_post", { path: "/v1/auth/login", body: signed, token: null }],
    ["coordinator_get", { path: "/v1/observability/earnings/mine", token: "tok-1" }],
  ]);
  expect(sessionToken).toBe("tok-1");
  expect(signInButton()).toBeNull();
  expect(headings()).toEqual(["Your account", "Earnings", "Balance & transfer"]);
  expect(rows().slice(2)).toEqual([
    ["Accrued", "$1.2346"],
    ["Settled", "$0.0000"],
    ["Pending", "$0.0001"],
    ["Online time", "2h 5m"],
    ["Genesis points", "1,234,567"],
    ["Founder", "#0"],
  ]);
});

test.each([
  ["challenge", "coordinator unreachable — is one running? (check the coordinator in Settings)", false],
  ["signature", "account secret not found in keychain", false],
  ["login", "401 /v1/auth/login", false],
  ["earnings", "401 /v1/observability/earnings/mine", true],
  ["login answer", "TypeError: Cannot read properties of null (reading 'access_token')", false],
])("a failure at the %s step shows its text", async (step, text, staysSignedIn) => {
  const fail = () => Promise.reject(text);
  if (step === "challenge") coordinator["/v1/auth/challenge"] = fail;
  if (step === "signature") ipc.handle("sign_login_challenge", fail);
  if (step === "login") coordinator["/v1/auth/login"] = fail;
  if (step === "earnings") coordinator["/v1/observability/earnings/mine"] = fail;
  if (step === "login answer") coordinator["/v1/auth/login"] = () => null;
  await show();
  fireEvent.click(signInButton()!);
  await advance();
  expect(screen.getByText(`⚠️ ${text}`)).toHaveClass("hint");
  expect(headings()).not.toContain("Earnings");
  expect(sessionToken).toBe(staysSignedIn ? "tok-1" : null);
  expect(signInButton() !== null).toBe(!staysSignedIn);
  if (!staysSignedIn) expect(signInButton()).toHaveTextContent(/^Sign in$/);
});

test("a second press clears the last error before trying again", async () => {
  coordinator["/v1/auth/challenge"] = () => Promise.reject("coordinator unreachable");
  await show();
  fireEvent.click(signInButton()!);
  await advance();
  expect(screen.getByText("⚠️ coordinator unreachable")).toBeInTheDocument();

  const pending = deferred();
  coordinator["/v1/auth/challenge"] = () => pending.promise;
  fireEvent.click(signInButton()!);
  expect(screen.queryByText(/⚠️/)).toBeNull();
  expect(ipc.countOf("coordinator_post")).toBe(2);
});

test("earnings without a founder number have no Founder row", async () => {
  coordinator["/v1/observability/earnings/mine"] = () => ({ ...earnings, founder_number: null });
  await show();
  fireEvent.click(signInButton()!);
  await advance();
  expect(rows().map((r) => r[0])).not.toContain("Founder");
  expect(rows().at(-1)).toEqual(["Genesis points", "1,234,567"]);
});

test("earnings of the wrong shape show dashes instead of failing", async () => {
  coordinator["/v1/observability/earnings/mine"] = () => ({ accrued_micro_usd: "lots" });
  await show();
  fireEvent.click(signInButton()!);
  await advance();
  expect(rows().slice(2).map((r) => r[1])).toEqual(["—", "—", "—", "—", "—"]);
});
