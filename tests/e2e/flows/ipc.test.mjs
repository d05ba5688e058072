// The page's calls as the real app answers them: calls it cannot read get an error instead of
// hanging, commands without keys take any argument value, and JSON passing through the app keeps
// its member order towards the page and towards the coordinator.
import assert from "node:assert/strict";
import { createServer } from "node:http";
import { after, test } from "node:test";

import { removeFolders, startSession, waitFor } from "../support/session.mjs";

// A coordinator that keeps the bytes of every POST body it is sent, and answers a JSON object.
const posted = [];
const coordinator = createServer((request, response) => {
  const chunks = [];
  request.on("data", (chunk) => chunks.push(chunk));
  request.on("end", () => {
    if (request.method === "POST") posted.push({ path: request.url, body: Buffer.concat(chunks).toString("utf8") });
    response.writeHead(200, { "Content-Type": "application/json" });
    response.end('{"ok":true}');
  });
});
await new Promise((listening) => coordinator.listen(0, "127.0.0.1", listening));
const apiUrl = `http://127.0.0.1:${coordinator.address().port}`;

const session = await startSession(undefined, { TARNWICK_API_URL: apiUrl });
after(async () => {
  await session.close();
  removeFolders(session.folders);
  coordinator.close();
});

/** Runs `body` as an async function in the page; gives what it returns. */
function inPage(body) {
  return session.driver.executeAsyncScript(`
    const done = arguments[arguments.length - 1];
    (async () => { ${body} })().then(done, (e) => done({ thrown: String(e) }));`);
}

/** Invokes each [command, args] in turn; each settles as {ok}, {error}, or {hang} after 5 s. */
function settleAll(calls) {
  return inPage(`
    const out = [];
    for (const [cmd, args] of ${calls}) {
      const hang = new Promise((r) => setTimeout(() => r({ hang: true }), 5000));
      const call = window.__TARNWICK_IPC__.invoke(cmd, args).then((ok) => ({ ok }), (error) => ({ error }));
      out.push(await Promise.race([call, hang]));
    }
    return out;`);
}

await waitFor(() => inPage("return typeof window.__TARNWICK_IPC__ === 'object';"), { what: "the page's bridge" });

test("calls the app cannot read are answered with an error", async () => {
  // A lone surrogate (text cut inside an emoji) is written by JSON.stringify as an escape that the
  // app's reader refuses; a request over 1 MiB is refused unread.
  const settled = await settleAll(`[
    ["start_local_serve", { source: "\\ud800" }],
    ["get_status", { unused: "\\ud83d" }],
    ["coordinator_post", { path: "/v1/unreadable", body: { x: "a\\udc00b" } }],
    ["coordinator_post", { path: "/v1/unreadable", body: "a".repeat(1_100_000) }],
  ]`);
  assert.deepEqual(settled.map((s) => Object.keys(s)), [["error"], ["error"], ["error"], ["error"]], JSON.stringify(settled));
  assert.match(settled[0].error, /^invalid IPC request: lone leading surrogate in hex escape at line 1 column \d+$/);
  assert.match(settled[1].error, /^invalid IPC request: lone leading surrogate in hex escape/);
  assert.match(settled[2].error, /^invalid IPC request: invalid unicode code point/);
  assert.equal(settled[3].error, "invalid IPC request: larger than 1 MiB");
  assert.deepEqual(posted.filter((p) => p.path === "/v1/unreadable"), [], "nothing unreadable is sent on");
  assert.deepEqual(await settleAll(`[["get_local_serve", {}]]`).then((s) => s[0].ok.running), false, "no server was started");
});

test("commands without keys answer whatever the argument value", async () => {
  const values = [null, [1], 5, "text"];
  const calls = values.flatMap((v) => ["get_default_ram_gb", "get_status", "get_api_base", "set_active_target"].map((c) => [c, v]));
  const settled = await settleAll(JSON.stringify(calls));
  for (let i = 0; i < calls.length; i += 4) {
    const what = JSON.stringify(values[i / 4]);
    assert.deepEqual(settled[i], { ok: 8 }, what);
    assert.equal(settled[i + 1].ok?.state, "offline", what);
    assert.deepEqual(settled[i + 2], { ok: apiUrl }, what);
    // A command with keys still needs its argument object.
    assert.deepEqual(settled[i + 3], {
      error: "invalid args `target` for command `set_active_target`: the arguments are not a JSON object",
    }, what);
  }
});

test("node-status reaches the page with its members in the record's order", async () => {
  const keys = await inPage(`
    const ipc = window.__TARNWICK_IPC__;
    const payload = new Promise((got) => {
      const handler = ipc.registerCallback((m) => got(m.payload));
      ipc.invoke("plugin:event|listen", { event: "node-status", target: { kind: "Any" }, handler }).then(
        () => ipc.invoke("go_offline", {}));
    });
    return Object.keys(await payload);`);
  assert.deepEqual(keys, [
    "state", "coordinator_url", "identity_pubkey_hex", "chip", "city", "free_mem_bytes", "job", "telemetry", "updated_unix_ms",
  ]);
});

test("a coordinator_post body reaches the coordinator byte for byte in the page's order", async () => {
  const settled = await settleAll(`[["coordinator_post", { path: "/v1/order", body: { zeta: 1, alpha: { y: 2, b: 3 } }, token: null }]]`);
  assert.deepEqual(settled, [{ ok: { ok: true } }]);
  assert.deepEqual(posted.filter((p) => p.path === "/v1/order").map((p) => p.body), ['{"zeta":1,"alpha":{"y":2,"b":3}}']);
});
