import { afterEach, beforeEach, expect, test, vi } from "vitest";

import { retryDelayFromHeaders, streamChatCompletion, waitOrAbort } from "./chatStream";

const encoder = new TextEncoder();

/** A response whose body arrives in exactly the given chunks. */
function streamed(chunks: (string | Uint8Array)[], init: ResponseInit = {}): Response {
  const body = new ReadableStream<Uint8Array>({
    start(controller) {
      for (const c of chunks) controller.enqueue(typeof c === "string" ? encoder.encode(c) : c);
      controller.close();
    },
  });
  return new Response(body, init);
}

const delta = (text: string) => `data: ${JSON.stringify({ choices: [{ delta: { content: text } }] })}\n`;

function run(fetchImpl: (...a: unknown[]) => Promise<Response>, signal = new AbortController().signal) {
  const fetchMock = vi.fn(fetchImpl);
  vi.stubGlobal("fetch", fetchMock);
  const deltas: string[] = [];
  const done = streamChatCompletion(
    "http://127.0.0.1:8080",
    "tok",
    "nanogpt-tiny",
    [{ role: "user", content: "hi" }],
    signal,
    (t) => deltas.push(t),
  );
  return { fetchMock, deltas, done };
}

afterEach(() => {
  vi.unstubAllGlobals();
  vi.useRealTimers();
});

describe("retryDelayFromHeaders", () => {
  const now = Date.UTC(2026, 0, 5, 12, 0, 0);
  beforeEach(() => {
    vi.useFakeTimers();
    vi.setSystemTime(now);
  });

  test.each([
    ["0", 1000],
    ["-5", 1000],
    ["+3", 3000],
    ["120", 30000],
    ["2.5", 2000],
    ["  7 ", 7000],
    ["21 Oct 2030 07:28:00 GMT", 21000], // starts with digits: read as seconds
    [new Date(now + 10_000).toUTCString(), 10000],
    [new Date(now + 25_500).toUTCString(), 25000],
    [new Date(now + 500_000).toUTCString(), 30000],
    [new Date(now - 60_000).toUTCString(), 1000],
    ["garbage", 1000],
    ["", 1000],
    [null, 1000],
  ])("Retry-After %j waits %d ms", (value, ms) => {
    const headers = new Headers();
    if (value !== null) headers.set("Retry-After", value);
    expect(retryDelayFromHeaders(headers)).toBe(ms);
  });
});

describe("waitOrAbort", () => {
  test("resolves after the time, or at once on abort", async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    let resolved = false;
    void waitOrAbort(5000, controller.signal).then(() => (resolved = true));
    await vi.advanceTimersByTimeAsync(4000);
    expect(resolved).toBe(false);
    controller.abort();
    await vi.advanceTimersByTimeAsync(0);
    expect(resolved).toBe(true);
    expect(vi.getTimerCount()).toBe(0);

    await expect(waitOrAbort(5000, controller.signal)).resolves.toBeUndefined();
    expect(vi.getTimerCount()).toBe(0);
  });
});

describe("streamChatCompletion", () => {
  test("sends the request with the bearer token and streams the text", async () => {
    const { fetchMock, deltas, done } = run(async () => streamed([delta("Hel"), delta("lo")]));
    await done;
    expect(deltas).toEqual(["Hel", "lo"]);
    const [url, init] = fetchMock.mock.calls[0] as [string, RequestInit];
    expect(url).toBe("http://127.0.0.1:8080/v1/chat/completions");
    expect(init.method).toBe("POST");
    expect(init.headers).toEqual({ "content-type": "application/json", Authorization: "Bearer tok" });
    expect(init.body).toBe(
      '{"model":"nanogpt-tiny","messages":[{"role":"user","content":"hi"}],"stream":true}',
    );
  });

  test.each([null, ""])("sends no Authorization header without a token (%j)", async (token) => {
    const fetchMock = vi.fn(async () => streamed([]));
    vi.stubGlobal("fetch", fetchMock);
    await streamChatCompletion("http://e", token, "m", [], new AbortController().signal, () => {});
    const init = (fetchMock.mock.calls[0] as unknown as [string, RequestInit])[1];
    expect(init.headers).toEqual({ "content-type": "application/json" });
  });

  test("joins a data line and a multi-byte character split across chunks", async () => {
    const wave = encoder.encode(delta("hi 👋"));
    const cut = wave.indexOf(0xf0) + 2; // inside the emoji's four bytes
    const { deltas, done } = run(async () =>
      streamed(['data: {"choices":[{"delta":{"con', 'tent":"A"}}]}\n', wave.slice(0, cut), wave.slice(cut)]),
    );
    await done;
    expect(deltas).toEqual(["A", "hi 👋"]);
  });

  test("reads only data lines, skips bad JSON, handles CRLF and stops at [DONE]", async () => {
    const { deltas, done } = run(async () =>
      streamed([
        ": keep-alive\n\nevent: message\n",
        'data:{"choices":[{"delta":{"content":"one"}}]}\r\n',
        "data: {not json\n",
        'data: {"choices":[]}\ndata: {"choices":[{"delta":{"content":""}}]}\n',
        "data: null\n",
        `  ${delta("two").trimEnd()}  \n`,
        "data: [DONE]\n",
        delta("never"),
      ]),
    );
    await done;
    expect(deltas).toEqual(["one", "two"]);
  });

  test("drops a last line that has no line feed", async () => {
    const { deltas, done } = run(async () => streamed([delta("kept"), delta("lost").trimEnd()]));
    await done;
    expect(deltas).toEqual(["kept"]);
  });

  test.each([
    [streamed(["nope"], { status: 401 }), "serve 401"],
    [new Response(null, { status: 200 }), "serve 200"],
    [streamed([], { status: 500 }), "serve 500"],
  ])("fails with the status of a refused answer (%#)", async (response, message) => {
    const { fetchMock, done } = run(async () => response);
    await expect(done).rejects.toThrow(message);
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });

  test("gives up after four 429s in a row, waiting between them", async () => {
    vi.useFakeTimers();
    const headers = { "Retry-After": "2" };
    const { fetchMock, done } = run(async () => new Response("busy", { status: 429, headers }));
    const outcome = done.catch((e: Error) => e.message);
    for (const calls of [1, 2, 3, 4]) {
      await vi.advanceTimersByTimeAsync(1999);
      expect(fetchMock).toHaveBeenCalledTimes(calls);
      await vi.advanceTimersByTimeAsync(1);
    }
    expect(await outcome).toBe("serve 429");
    expect(fetchMock).toHaveBeenCalledTimes(4);
  });

  test("streams normally after a 429", async () => {
    vi.useFakeTimers();
    const answers = [new Response("", { status: 429 }), streamed([delta("ok")])];
    const { fetchMock, deltas, done } = run(async () => answers.shift()!);
    await vi.advanceTimersByTimeAsync(1000);
    await done;
    expect(fetchMock).toHaveBeenCalledTimes(2);
    expect(deltas).toEqual(["ok"]);
  });

  test("an abort during a retry wait ends quietly without another request", async () => {
    vi.useFakeTimers();
    const controller = new AbortController();
    const { fetchMock, deltas, done } = run(
      async () => new Response("", { status: 429, headers: { "Retry-After": "30" } }),
      controller.signal,
    );
    await vi.advanceTimersByTimeAsync(100);
    controller.abort();
    await expect(done).resolves.toBeUndefined();
    expect(fetchMock).toHaveBeenCalledTimes(1);
    expect(deltas).toEqual([]);
  });

  test("a network failure is not retried", async () => {
    const { fetchMock, done } = run(async () => {
      throw new TypeError("Failed to fetch");
    });
    await expect(done).rejects.toThrow("Failed to fetch");
    expect(fetchMock).toHaveBeenCalledTimes(1);
  });
});
