// A second Ctrl+C, a killed app and commands caught by the exit: no child outlives the app.
import assert from "node:assert/strict";
import { existsSync } from "node:fs";
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  appEnded,
  assertCleanEnd,
  DEAF_TOOL,
  finish,
  NODE_GRACE_MS,
  SERVE_GRACE_MS,
  sessionWithNodeAndServer,
} from "../support/exit_flow.mjs";
import { isAlive, waitFor } from "../support/session.mjs";

// Ctrl+C pressed again a second later: past the burst of signals that one stop may send.
const SECOND_CTRL_C_AFTER_MS = 1_000;

test("a second SIGINT while the app stops ends the node and the server at once", async () => {
  const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
  try {
    const sent = Date.now();
    process.kill(session.appPid, "SIGINT");
    // Once the window is off the screen, the exit runs.
    session.windowUnmapTime(["true"]);
    await sleep(sent + SECOND_CTRL_C_AFTER_MS - Date.now());
    process.kill(session.appPid, "SIGINT");
    const took = await appEnded(session, sent);
    assert.ok(took < NODE_GRACE_MS, `no grace was waited for (${took} ms)`);
    await assertCleanEnd(session, children);
  } finally {
    await finish(session);
  }
});

// The stop holds its child's grace when the exit begins; the hurry must reach that child too.
for (const command of ["go_offline", "stop_local_serve"]) {
  test(`a second SIGINT ends a child that ${command} is already waiting out`, async () => {
    const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
    try {
      await session.dispatch("stop", command);
      await sleep(200);
      assert.equal(await session.answerOf("stop"), null, `${command} is in its grace`);
      const sent = Date.now();
      process.kill(session.appPid, "SIGINT");
      await sleep(SECOND_CTRL_C_AFTER_MS);
      process.kill(session.appPid, "SIGINT");
      const took = await appEnded(session, sent);
      // Either grace would still have run for more than 3 s.
      assert.ok(took < SERVE_GRACE_MS - 1_000, `the hurry ended the child at once (${took} ms)`);
      await assertCleanEnd(session, children);
    } finally {
      await finish(session);
    }
  });
}

test("a killed app takes its node and server with it", async () => {
  const { session, children } = await sessionWithNodeAndServer();
  try {
    process.kill(session.appPid, "SIGKILL");
    await waitFor(() => children.every((pid) => !isAlive(pid)), {
      what: "the node and the server to end after the app",
      timeoutMs: 3_000,
    });
  } finally {
    await finish(session);
  }
});

test("a go_online and a start_local_serve that get their locks after the exit began start nothing", async () => {
  const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
  try {
    // Each stop holds its lock for the child's grace; the start behind it waits.
    await session.dispatch("offline", "go_offline");
    await session.dispatch("online", "go_online");
    await session.dispatch("stop", "stop_local_serve");
    await session.dispatch("start", "start_local_serve", { source: "model-b" });
    for (const key of ["online", "start"]) {
      assert.equal(await session.answerOf(key), null, `${key} is still waiting for its lock`);
    }

    const seen = new Set(children);
    process.kill(session.appPid, "SIGTERM");
    await waitFor(() => {
      for (const pid of session.toolChildren()) seen.add(pid);
      return !isAlive(session.appPid);
    }, { what: "the app to end", timeoutMs: 40_000 });

    assert.deepEqual([...seen], children, "no node or server was started during the exit");
    assert.equal(await session.exitStatus(), 0);
    assert.ok(!existsSync(session.pidFile), "no pid file is left");
  } finally {
    await finish(session);
  }
});

