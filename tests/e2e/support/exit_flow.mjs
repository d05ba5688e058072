// What the tests of the app's end share: a session with a node and a local server running.
import assert from "node:assert/strict";
import { existsSync, mkdirSync } from "node:fs";
import { join } from "node:path";

import { freshFolders, isAlive, removeFolders, startSession, waitFor, writeScript } from "./session.mjs";

export const NODE_GRACE_MS = 8_000;
export const SERVE_GRACE_MS = 4_000;

/**
 * Starts a session whose `tarnwick` tool is `script` (a stand-in that ignores stop signals, say),
 * or the stand-in built beside the app; brings up a node and a local server; gives the session and
 * the two children.
 */
export async function sessionWithNodeAndServer(script) {
  const env = {};
  let folders;
  if (script) {
    folders = freshFolders();
    const tools = join(folders.base, "tool");
    mkdirSync(tools);
    // Named like the real tool, so that the kernel names its process "tarnwick" too.
    env.TARNWICK_BIN = writeScript(join(tools, "tarnwick"), script);
  }
  const session = await startSession(folders, env);
  await session.waitForText("Created for you", "the first start's account");
  assert.equal(await session.invoke("go_online"), null);
  assert.equal(await session.invoke("start_local_serve", { source: "model-a" }), null);
  const children = await waitFor(() => session.toolChildren().length === 2 && session.toolChildren(), {
    what: "the node and the local server",
  });
  assert.ok(existsSync(session.pidFile), "the node's pid file");
  return { session, children };
}

export const DEAF_TOOL = "#!/bin/sh\ntrap '' TERM INT HUP\nwhile :; do sleep 1; done\n";

/** Waits for the app to end; gives the milliseconds since `since`. */
export async function appEnded(session, since) {
  await waitFor(() => !isAlive(session.appPid), { what: "the app to end", timeoutMs: 40_000 });
  return Date.now() - since;
}

export async function finish(session) {
  await session.close();
  removeFolders(session.folders);
}

/** The shutdown waited for both children's graces (they ignore every stop signal). */
export function assertGracesWaited(took) {
  assert.ok(took >= NODE_GRACE_MS + SERVE_GRACE_MS - 500, `each child had its grace (${took} ms)`);
}

/** The app ended by itself with 0, and took its children and the node's pid file with it. */
export async function assertCleanEnd(session, children) {
  assert.equal(await session.exitStatus(), 0);
  assert.deepEqual(children.filter(isAlive), []);
  assert.ok(!existsSync(session.pidFile), "the pid file is gone");
}
