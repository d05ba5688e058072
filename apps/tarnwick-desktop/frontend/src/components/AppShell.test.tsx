import { act, render, screen, waitFor, within } from "@testing-library/react";
import userEvent from "@testing-library/user-event";

import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { nodeStatus, telemetry } from "../test/records";
import { AppShell } from "./AppShell";
import { ErrorProvider } from "./ErrorProvider";

const ACCOUNT_ID = "ab".repeat(32);
const account = { account_id: ACCOUNT_ID, public_key: `ed25519:${ACCOUNT_ID}`, kind: "implicit" };
const GIB = 2 ** 30;

let ipc: FakeIpc;

beforeEach(() => {
  ipc = installFakeIpc()
    .reply("get_status", nodeStatus())
    .reply("get_account", account)
    .reply("coordinator_get", { node_count: 3, aggregate_tokens_per_s: 10, by_city: {} });
});

const renderShell = () =>
  render(
    <ErrorProvider>
      <AppShell />
    </ErrorProvider>,
  );
const pill = () => document.querySelector(".pill")!;
const card = (title: string) => screen.getByRole("heading", { name: title }).closest("section")!;
const statusRead = () => waitFor(() => expect(pill()).toHaveTextContent("Offline · 0 GB"));
const toasts = () => [...document.querySelectorAll(".toast-msg")].map((t) => t.textContent);

test("on mount it reads the status and account and subscribes, in that order", async () => {
  renderShell();
  await statusRead();
  expect(ipc.calls.map((c) => (c.cmd === "plugin:event|listen" ? c.args.event : c.cmd))).toEqual([
    "get_status",
    "get_account",
    "node-status",
    "tray-go-online",
    "tray-go-offline",
  ]);
});

test("the pill shows the state and memory, online in the on colour", async () => {
  ipc.handle("get_status", () => new Promise(() => {}));
  renderShell();
  expect(pill()).toHaveTextContent(/^Offline$/);
  expect(pill()).toHaveClass("pill", "pill-off");
  await act(async () => {});

  ipc.emit("node-status", nodeStatus({ state: "connecting", free_mem_bytes: 8 * GIB }));
  expect(pill()).toHaveTextContent("Connecting… · 8 GB");
  expect(pill()).toHaveClass("pill-off");
  ipc.emit("node-status", nodeStatus({ state: "idle", free_mem_bytes: 2.5 * GIB }));
  expect(pill()).toHaveTextContent("Waiting for a job · 3 GB");
  expect(pill()).toHaveClass("pill-on");
  ipc.emit("node-status", nodeStatus({ state: "rebooting" as never }));
  expect(pill()).toHaveTextContent("rebooting · 0 GB");
  expect(within(card("Node")).getByText("State").nextSibling).toHaveTextContent("—");
});

test("a first run creates the account; the card goes from setting up to the shortened id", async () => {
  const created = deferred();
  ipc.reply("get_account", null).handle("get_or_create_account", () => created.promise);
  renderShell();
  await act(async () => {});
  expect(within(card("Account")).getByText("Setting up…")).toBeInTheDocument();
  await act(async () => created.resolve(account));
  const accountCard = card("Account");
  expect(accountCard).toHaveTextContent("abababab…ababab");
  expect(accountCard).toHaveTextContent("Created for you");
  expect(accountCard).toHaveTextContent("A VORN account was created for you.");
});

test.each([
  ["get_account", "get_account"],
  ["get_or_create_account", "get_or_create_account"],
])("a failed %s shows no account", async (_, failing) => {
  ipc.reply("get_account", null).reply("get_or_create_account", account).fail(failing, "keyring locked");
  renderShell();
  expect(await within(card("Account")).findByText("No account")).toBeInTheDocument();
});

test("a connected account shows its type without the hint", async () => {
  ipc.reply("get_account", { ...account, kind: "connected" });
  renderShell();
  expect(await within(card("Account")).findByText("Connected")).toBeInTheDocument();
  expect(card("Account")).not.toHaveTextContent("created for you");
});

test("the node card shows the record's details", async () => {
  renderShell();
  await statusRead();
  expect(card("Node")).toHaveTextContent("StateOfflineChip—Identity—Coordinator—");
  ipc.emit(
    "node-status",
    nodeStatus({ state: "joining", chip: "M2", identity_pubkey_hex: "cd".repeat(32), coordinator_url: "wss://c.example" }),
  );
  expect(card("Node")).toHaveTextContent("StateWaiting for a jobChipM2Identitycdcdcdcd…cdcdcdCoordinatorwss://c.example");
  await act(async () => {}); // the pool card's first answer
});

test("a failed go online shows the backend's text as a toast and clears busy", async () => {
  const user = userEvent.setup();
  const answer = deferred();
  ipc.handle("go_online", () => answer.promise);
  renderShell();
  await statusRead();
  await user.click(screen.getByRole("button", { name: "Connect" }));
  const button = screen.getByRole("button", { name: "Connecting" });
  expect(button).toBeDisabled();
  await act(async () => answer.reject("a node is already running — go offline first"));
  expect(toasts()).toEqual(["a node is already running — go offline first"]);
  expect(screen.getByRole("button", { name: "Connect" })).toBeEnabled();
});

test("the tray items run go online and go offline whatever the busy flag says", async () => {
  ipc.handle("go_online", () => new Promise(() => {})).fail("go_offline", "no node is running");
  renderShell();
  await statusRead();
  ipc.emit("tray-go-online");
  ipc.emit("tray-go-online");
  ipc.emit("tray-go-offline");
  await act(async () => {});
  expect(ipc.countOf("go_online")).toBe(2);
  expect(toasts()).toEqual(["no node is running"]);
  // The first call to end clears the flag.
  expect(screen.getByRole("button", { name: "Connect" })).toBeEnabled();
});

test("online, the button goes offline", async () => {
  const user = userEvent.setup();
  ipc.reply("get_status", nodeStatus({ state: "idle" })).reply("go_offline", null);
  renderShell();
  await user.click(await screen.findByRole("button", { name: "Connected" }));
  expect(ipc.countOf("go_offline")).toBe(1);
  expect(ipc.countOf("go_online")).toBe(0);
});

test("the work cards follow the state: pool card while waiting, live card while working", async () => {
  renderShell();
  await statusRead();
  expect(document.querySelector(".pulse, .live")).toBeNull();
  ipc.emit("node-status", nodeStatus({ state: "joining" }));
  expect(document.querySelector("section.card.pulse")).toHaveTextContent("In the pool");
  ipc.emit("node-status", nodeStatus({ state: "training", telemetry: telemetry({ tokens_per_s: 42 }) }));
  expect(document.querySelector(".pulse")).toBeNull();
  expect(document.querySelector("section.card.live .bignum-val")).toHaveTextContent("42");
  expect(screen.getByRole("status")).toHaveTextContent("training a model");
});

test("only the selected screen is mounted; the shell keeps its statistics across tabs", async () => {
  vi.useFakeTimers();
  onTestFinished(() => {
    vi.useRealTimers();
  });
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  renderShell();
  await act(() => vi.advanceTimersByTimeAsync(0));
  ipc.emit("node-status", nodeStatus({ state: "idle" }));
  await act(() => vi.advanceTimersByTimeAsync(0));
  expect(ipc.countOf("coordinator_get")).toBe(1);

  const tabs = screen.getAllByRole("button").filter((b) => b.classList.contains("tab"));
  expect(tabs.map((t) => t.textContent)).toEqual(["My Node", "Jobs", "Network", "Chat", "Account", "Settings"]);
  expect(tabs.map((t) => t.className)).toEqual(["tab on", "tab", "tab", "tab", "tab", "tab"]);
  expect(screen.getByRole("main")).toHaveClass("stack");

  await user.click(screen.getByRole("button", { name: "Chat" }));
  expect(screen.getByRole("button", { name: "Chat" })).toHaveClass("tab on");
  expect(screen.getByRole("main")).not.toHaveClass("stack");
  expect(screen.queryByRole("button", { name: "Connected" })).toBeNull();
  // The pool card left with its tab, so its polling stopped.
  await act(() => vi.advanceTimersByTimeAsync(20_000));
  expect(ipc.countOf("coordinator_get")).toBe(1);

  ipc.emit("node-status", nodeStatus({ state: "training", telemetry: telemetry({ tokens_per_s: 100 }) }));
  await act(() => vi.advanceTimersByTimeAsync(2000));
  ipc.emit("node-status", nodeStatus({ state: "training", telemetry: telemetry({ tokens_per_s: 100 }) }));
  await user.click(screen.getByRole("button", { name: "My Node" }));
  // 20 s from the idle record at the training rate, then 2 s more: 2000 + 200 tokens.
  expect(document.querySelector(".tileval")).toHaveTextContent("2.2k");
  // Coming back mid-job does not cheer.
  expect(screen.queryByRole("status")).toBeNull();
});

test("the install button reports progress, then the result or the failure", async () => {
  const user = userEvent.setup();
  const first = deferred();
  ipc.handle("install_cli_to_path", () => first.promise);
  renderShell();
  const commandLine = card("Command line");
  expect(commandLine).toHaveTextContent(
    "This app bundles the tarnwick CLI. Install it to run tarnwick from a terminal — on macOS/Linux it's linked onto your PATH; on Windows it's copied to a folder you then add to PATH (the button reports where).",
  );
  await user.click(within(commandLine).getByRole("button", { name: "Install tarnwick CLI" }));
  expect(commandLine).toHaveTextContent("Installing…");
  await act(async () => first.resolve("linked /usr/local/bin/tarnwick"));
  expect(commandLine).toHaveTextContent("Installed: linked /usr/local/bin/tarnwick");
  ipc.fail("install_cli_to_path", "permission denied");
  await user.click(within(commandLine).getByRole("button", { name: "Install tarnwick CLI" }));
  expect(commandLine).toHaveTextContent("permission denied");
  expect(commandLine).not.toHaveTextContent("Installed");
});

test("unmounting ends the three subscriptions", async () => {
  const { unmount } = renderShell();
  await statusRead();
  expect(ipc.listenerCount("node-status")).toBe(1);
  unmount();
  await act(async () => {});
  for (const event of ["node-status", "tray-go-online", "tray-go-offline"]) expect(ipc.listenerCount(event)).toBe(0);
});
