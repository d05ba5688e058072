import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { sessionToken, setSessionToken } from "../api/coordinatorApi";
import type { NodeConfig } from "../api/types";
import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { advance } from "../test/timers";
import { SettingsScreen, shortenPayout } from "./SettingsScreen";

let ipc: FakeIpc;
let stored: NodeConfig;
let target: string;

const UPDATED = "Coordinator updated — reconnect (toggle offline/online) to apply to a running node.";
const PAYOUT = "a".repeat(10) + "b".repeat(46) + "c".repeat(8);

beforeEach(() => {
  vi.useFakeTimers();
  setSessionToken("tok");
  target = "local";
  stored = { coordinator: null, payout: PAYOUT, free_mem_gb: null, city: "Oslo", status_socket: null };
  ipc = installFakeIpc()
    .handle("get_active_target", () => target)
    .reply("get_api_base", "https://api.example.net")
    .handle("get_config", () => ({ ...stored }))
    .reply("get_default_ram_gb", 8)
    .handle("set_active_target", (args) => {
      target = args.target as string;
      return null;
    })
    .reply("set_ram_limit", null)
    .reply("save_config", null);
});

afterEach(() => vi.useRealTimers());

async function show() {
  const view = render(<SettingsScreen />);
  await advance();
  return view;
}

const choice = (label: string) => screen.getByText(label).closest("button")!;
const marked = () => [...document.querySelectorAll(".choice.on .choicelabel")].map((e) => e.textContent);
const urlField = () => document.querySelector<HTMLInputElement>(".choices + .serverrow input");
const useButton = () => screen.getByRole("button", { name: "Use" });
const message = () => document.querySelector(".card:first-child .hint")?.textContent ?? null;
const slider = () => screen.getByRole("slider") as HTMLInputElement;
const readout = () => document.querySelector(".rangeval")!.textContent;
const city = () => screen.getByPlaceholderText("City (optional, for the fleet map)") as HTMLInputElement;
const save = () => screen.getByRole("button", { name: "Save" });
const rowValue = (label: string) => screen.getByText(label).parentElement!.querySelector(".v")!.textContent;

test.each([
  ["", ""],
  ["x".repeat(22), "x".repeat(22)],
  [PAYOUT, "aaaaaaaaaa…cccccccc"],
  ["0123456789ABCDEFGHIJKLM", "0123456789…FGHIJKLM"],
])("shortenPayout(%j)", (text, shown) => {
  expect(shortenPayout(text)).toBe(shown);
});

test("before any answer Local is marked, nothing is known and Save is off", () => {
  ipc.handle("get_config", () => new Promise(() => {}));
  ipc.handle("get_active_target", () => new Promise(() => {}));
  ipc.handle("get_api_base", () => new Promise(() => {}));
  ipc.handle("get_default_ram_gb", () => new Promise(() => {}));
  render(<SettingsScreen />);
  expect(marked()).toEqual(["Local"]);
  expect(rowValue("API endpoint")).toBe("—");
  expect(rowValue("Payout account")).toBe("—");
  expect(readout()).toBe("8 GB · auto-detected");
  expect(save()).toBeDisabled();
  expect(message()).toBeNull();
});

test("shows what the backend answered", async () => {
  target = "global";
  await show();
  expect(marked()).toEqual(["Production"]);
  expect(urlField()).toBeNull();
  expect(rowValue("API endpoint")).toBe("https://api.example.net");
  expect(rowValue("Payout account")).toBe("aaaaaaaaaa…cccccccc");
  expect(city()).toHaveValue("Oslo");
  expect(["get_active_target", "get_api_base", "get_config", "get_default_ram_gb"].map((c) => ipc.countOf(c))).toEqual([
    1, 1, 1, 1,
  ]);
});

test("Custom stores nothing until Use succeeds, then clears the token and reloads", async () => {
  await show();
  fireEvent.click(choice("Custom"));
  expect(marked()).toEqual(["Custom"]);
  expect(urlField()).toHaveValue("wss://");
  expect(ipc.countOf("set_active_target")).toBe(0);

  fireEvent.change(urlField()!, { target: { value: "   " } });
  expect(useButton()).toBeDisabled();
  fireEvent.change(urlField()!, { target: { value: "  wss://pool.example.org:8443  " } });
  fireEvent.keyDown(urlField()!, { key: "Enter" });
  expect(ipc.countOf("set_active_target")).toBe(0);
  fireEvent.click(useButton());
  await advance();
  expect(ipc.argsOf("set_active_target")).toEqual([{ target: "wss://pool.example.org:8443" }]);
  expect(sessionToken).toBeNull();
  expect(message()).toBe(UPDATED);
  expect(ipc.countOf("get_active_target")).toBe(2);
  // The stored URL keeps Custom marked; the field starts empty until Custom is pressed.
  expect(marked()).toEqual(["Custom"]);
});

test.each([
  ["wss://pool.example.org", "wss://pool.example.org"],
  ["https://pool.example.org", "wss://"],
])("with the stored target %s the URL row starts empty; Custom fills it", async (stored, filled) => {
  target = stored;
  await show();
  expect(marked()).toEqual(["Custom"]);
  expect(urlField()).toHaveValue("");
  fireEvent.click(choice("Custom"));
  expect(urlField()).toHaveValue(filled);
});

test("a refused target shows Rejected: and changes nothing else", async () => {
  ipc.fail("set_active_target", "set active target");
  await show();
  fireEvent.click(choice("Custom"));
  fireEvent.change(urlField()!, { target: { value: "pool.example.org" } });
  fireEvent.click(useButton());
  await advance();
  expect(message()).toBe("Rejected: set active target");
  expect(marked()).toEqual(["Custom"]);
  expect(urlField()).toHaveValue("pool.example.org");
  expect(sessionToken).toBe("tok");
  expect(ipc.countOf("get_active_target")).toBe(1);
});

test("pressing the active Local applies it again", async () => {
  await show();
  fireEvent.click(choice("Local"));
  await advance();
  expect(ipc.argsOf("set_active_target")).toEqual([{ target: "local" }]);
  expect(message()).toBe(UPDATED);
  expect(sessionToken).toBeNull();
});

test("a change of coordinator brings back the stored city over an unsaved edit", async () => {
  await show();
  fireEvent.change(city(), { target: { value: "Bergen" } });
  fireEvent.click(choice("Production"));
  await advance();
  expect(city()).toHaveValue("Oslo");
});

test("the RAM slider stores nothing while moved and stores on release", async () => {
  await show();
  expect(slider()).toHaveValue("8");
  expect(readout()).toBe("8 GB · auto-detected");

  fireEvent.change(slider(), { target: { value: "24" } });
  fireEvent.change(slider(), { target: { value: "32" } });
  expect(ipc.countOf("set_ram_limit")).toBe(0);
  expect(readout()).toBe("32 GB");

  fireEvent.mouseUp(slider());
  await advance();
  expect(ipc.argsOf("set_ram_limit")).toEqual([{ freeMemGb: 32 }]);
  expect(message()).toBeNull();

  // A keyboard change stays in the copy until Save.
  fireEvent.change(slider(), { target: { value: "36" } });
  fireEvent.click(save());
  await advance();
  expect(ipc.argsOf("save_config")).toEqual([{ cfg: { ...stored, free_mem_gb: 36 } }]);
  expect(ipc.countOf("set_ram_limit")).toBe(1);
  expect(message()).toBe("Saved.");
});

test("before the settings arrive the slider does not move and release stores nothing", async () => {
  const config = deferred<NodeConfig>();
  ipc.handle("get_config", () => config.promise);
  await show();
  fireEvent.change(slider(), { target: { value: "64" } });
  fireEvent.mouseUp(slider());
  await advance();
  expect(slider()).toHaveValue("8");
  expect(ipc.countOf("set_ram_limit")).toBe(0);

  config.resolve({ ...stored, free_mem_gb: 6 });
  await advance();
  expect(readout()).toBe("6 GB");
});

test("typing a city before the settings arrive makes a record that Save stores", async () => {
  ipc.handle("get_config", () => new Promise(() => {}));
  await show();
  expect(save()).toBeDisabled();
  fireEvent.change(city(), { target: { value: " Lima " } });
  expect(save()).toBeEnabled();
  fireEvent.click(save());
  await advance();
  expect(ipc.argsOf("save_config")).toEqual([
    { cfg: { coordinator: null, payout: null, free_mem_gb: null, city: " Lima ", status_socket: null } },
  ]);
});

test("clearing the city saves the settings without one; a failed save shows its text", async () => {
  await show();
  fireEvent.change(city(), { target: { value: "" } });
  fireEvent.click(save());
  await advance();
  expect(ipc.argsOf("save_config")).toEqual([{ cfg: { ...stored, city: null } }]);
  expect(message()).toBe("Saved.");

  ipc.fail("save_config", "config values must not contain quotes or control characters");
  fireEvent.click(save());
  await advance();
  expect(message()).toBe("config values must not contain quotes or control characters");
});
