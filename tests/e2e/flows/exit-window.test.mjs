// Closing the window or quitting from the tray takes the window off the screen at once.
import assert from "node:assert/strict";
import { test } from "node:test";

import {
  appEnded,
  assertCleanEnd,
  assertGracesWaited,
  DEAF_TOOL,
  finish,
  sessionWithNodeAndServer,
} from "../support/exit_flow.mjs";
import { isAlive } from "../support/session.mjs";

for (const [how, trigger] of [
  ["the window manager's close request", () => []],
  ["the tray's Quit", (session) => session.trayClickCommand("Quit Tarnwick")],
]) {
  test(`${how} takes the window off the screen at once and stops the children behind it`, async (t) => {
    const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
    try {
      const sent = Date.now();
      const unmapped = session.windowUnmapTime(trigger(session));
      t.diagnostic(`the window left the screen after ${unmapped} ms`);
      assert.ok(unmapped < 500, `the window left the screen after ${unmapped} ms`);
      assert.ok(isAlive(session.appPid), "the app still runs its shutdown");
      assert.ok(children.every(isAlive), "the children are still in their graces");

      const took = await appEnded(session, sent);
      assertGracesWaited(took);
      await assertCleanEnd(session, children);
    } finally {
      await finish(session);
    }
  });
}
