import { fireEvent, render, screen } from "@testing-library/react";
import { afterEach, beforeEach, expect, test, vi } from "vitest";

import type { LocalServeStatus } from "../api/types";
import { ErrorProvider } from "../components/ErrorProvider";
import { deferred, installFakeIpc, type FakeIpc } from "../test/fakeIpc";
import { advance } from "../test/timers";
import { ChatScreen } from "./ChatScreen";

let ipc: FakeIpc;
let serve: LocalServeStatus;
let fetchMock: ReturnType<typeof vi.fn>;

const running: LocalServeStatus = {
  running: true,
  source: "nanogpt-mini",
  endpoint: "http://127.0.0.1:8080",
  token: "s3cret",
  error: null,
};
const stopped: LocalServeStatus = { running: false, source: null, endpoint: "http://127.0.0.1:8080", token: null, error: null };

/** A streamed answer whose chunks the test pushes by hand. */
function liveBody() {
  let push!: (text: string) => void;
  let end!: () => void;
  const body = new ReadableStream<Uint8Array>({
    start(c) {
      push = (text) => c.enqueue(new TextEncoder().encode(text));
      end = () => c.close();
    },
  });
  return { response: new Response(body), push, end };
}
const delta = (text: string) => `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n`;

beforeEach(() => {
  vi.useFakeTimers();
  serve = stopped;
  ipc = installFakeIpc().handle("get_local_serve", () => serve);
  fetchMock = vi.fn();
  vi.stubGlobal("fetch", fetchMock);
});

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
  vi.restoreAllMocks();
});

async function show() {
  const view = render(
    <ErrorProvider>
      <ChatScreen />
    </ErrorProvider>,
  );
  await advance();
  return view;
}

const input = () => screen.getByPlaceholderText("Message…") as HTMLInputElement;
const bubbles = () => [...document.querySelectorAll(".msg")].map((m) => [m.className, m.textContent]);
const toggleButton = () => document.querySelector(".serverrow button") as HTMLButtonElement;
const sentBodies = () => fetchMock.mock.calls.map((c) => JSON.parse((c[1] as RequestInit).body as string));

function type(text: string) {
  fireEvent.change(input(), { target: { value: text } });
}

test("polls the server every 3 s and keeps the last status when a poll fails", async () => {
  serve = running;
  await show();
  expect(ipc.countOf("get_local_serve")).toBe(1);
  expect(document.querySelector(".serverrow + .hint")!.textContent).toBe(
    "Serving nanogpt-mini at http://127.0.0.1:8080/v1 — point any OpenAI SDK here (send this app's bearer token).",
  );
  expect(screen.getByRole("combobox")).toBeDisabled();
  expect(screen.getByRole("combobox")).toHaveValue("nanogpt-tiny");
  expect(toggleButton()).toHaveClass("btn", "on");
  expect(screen.getByText("Say hi 👋")).toBeInTheDocument();

  ipc.fail("get_local_serve", "backend busy");
  await advance(3000);
  expect(ipc.countOf("get_local_serve")).toBe(2);
  expect(toggleButton()).toHaveTextContent("Stop");

  serve = { ...stopped, error: "the local server stopped unexpectedly — check the model source" };
  ipc.handle("get_local_serve", () => serve);
  await advance(3000);
  expect(document.querySelector(".serverrow + .hint")!.textContent).toBe(
    "⚠️ the local server stopped unexpectedly — check the model source",
  );
  expect(input()).toBeDisabled();
  expect(screen.getByText("Start the server above, then chat.")).toBeInTheDocument();
});

test("Start runs the chosen model, shows … while switching and refreshes at once", async () => {
  const started = deferred();
  ipc.handle("start_local_serve", () => started.promise);
  await show();
  fireEvent.change(screen.getByRole("combobox"), { target: { value: "qwen3-8b" } });
  fireEvent.click(toggleButton());
  expect(toggleButton()).toHaveTextContent("…");
  expect(toggleButton()).toBeDisabled();
  expect(ipc.argsOf("start_local_serve")).toEqual([{ source: "qwen3-8b" }]);

  serve = { ...running, source: "qwen3-8b" };
  started.resolve(null);
  await advance();
  expect(ipc.countOf("get_local_serve")).toBe(2);
  expect(toggleButton()).toHaveTextContent("Stop");
  expect(toggleButton()).toBeEnabled();

  ipc.reply("stop_local_serve", null);
  serve = stopped;
  fireEvent.click(toggleButton());
  await advance();
  expect(ipc.countOf("stop_local_serve")).toBe(1);
  expect(toggleButton()).toHaveTextContent("Start");
});

test("a failed start shows a toast and gives the button back", async () => {
  ipc.fail("start_local_serve", "a local server is already running — stop it first");
  await show();
  fireEvent.click(toggleButton());
  await advance();
  expect(screen.getByRole("alert")).toHaveTextContent("a local server is already running — stop it first");
  expect(toggleButton()).toHaveTextContent("Start");
  expect(ipc.countOf("get_local_serve")).toBe(1);
});

test("sends the trimmed message with the history and streams the answer into the last bubble", async () => {
  serve = running;
  const scrolls = vi.spyOn(Element.prototype, "scrollTop", "set");
  vi.spyOn(Element.prototype, "scrollHeight", "get").mockReturnValue(640);
  await show();

  type("   ");
  fireEvent.keyDown(input(), { key: "Enter" });
  expect(fetchMock).not.toHaveBeenCalled();
  expect(input()).toHaveValue("   ");

  const answer = liveBody();
  fetchMock.mockResolvedValueOnce(answer.response);
  type("  hello there ");
  fireEvent.keyDown(input(), { key: "Enter" });
  await advance();
  expect(input()).toHaveValue("");
  expect(input()).toBeDisabled();
  expect(bubbles()).toEqual([
    ["msg user", "hello there"],
    ["msg assistant", "…"],
  ]);
  const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
  expect(url).toBe("http://127.0.0.1:8080/v1/chat/completions");
  expect((init.headers as Record<string, string>).Authorization).toBe("Bearer s3cret");
  expect(sentBodies()[0]).toEqual({
    model: "nanogpt-tiny",
    messages: [{ role: "user", content: "hello there" }],
    stream: true,
  });

  answer.push(delta("Hi") + delta(" you"));
  await advance();
  expect(bubbles()[1]).toEqual(["msg assistant", "Hi you"]);
  answer.push("data: [DONE]\n");
  await advance();
  expect(input()).toBeEnabled();
  expect(scrolls).toHaveBeenLastCalledWith(640);

  // An answer without text leaves an empty bubble that goes out with the next history.
  fetchMock.mockResolvedValueOnce(new Response("data: [DONE]\n"));
  type("again");
  fireEvent.click(screen.getByRole("button", { name: "Send" }));
  await advance();
  expect(bubbles().at(-1)).toEqual(["msg assistant", ""]);
  fetchMock.mockResolvedValueOnce(new Response("data: [DONE]\n"));
  type("third");
  fireEvent.click(screen.getByRole("button", { name: "Send" }));
  await advance();
  expect(sentBodies()[2].messages).toEqual([
    { role: "user", content: "hello there" },
    { role: "assistant", content: "Hi you" },
    { role: "user", content: "again" },
    { role: "assistant", content: "" },
    { role: "user", content: "third" },
  ]);
});

test("four 429s in a row turn the bubble into the serve 429 warning", async () => {
  serve = running;
  fetchMock.mockImplementation(async () => new Response("", { status: 429, headers: { "Retry-After": "1" } }));
  await show();
  type("hi");
  fireEvent.keyDown(input(), { key: "Enter" });
  await advance(2999);
  expect(fetchMock).toHaveBeenCalledTimes(3);
  expect(bubbles()[1]).toEqual(["msg assistant", "…"]);
  await advance(1);
  expect(fetchMock).toHaveBeenCalledTimes(4);
  expect(bubbles()[1]).toEqual(["msg assistant", "⚠️ Error: serve 429"]);
  expect(input()).toBeEnabled();
});

test("leaving the screen aborts the answer in flight and stops polling", async () => {
  serve = running;
  fetchMock.mockImplementation(() => new Promise(() => {}));
  const { unmount } = await show();
  type("hi");
  fireEvent.keyDown(input(), { key: "Enter" });
  await advance();
  const signal = (fetchMock.mock.calls[0][1] as RequestInit).signal!;
  expect(signal.aborted).toBe(false);
  unmount();
  expect(signal.aborted).toBe(true);
  await advance(9000);
  expect(ipc.countOf("get_local_serve")).toBe(1);
});
