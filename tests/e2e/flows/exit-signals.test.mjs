// A stop signal ends the app as closing its window does; the signals that one stop sends together
// (a logout's SIGTERM and SIGHUP, a closed terminal's two SIGHUPs) never cut the graces short.
import { test } from "node:test";
import { setTimeout as sleep } from "node:timers/promises";

import {
  appEnded,
  assertCleanEnd,
  assertGracesWaited,
  DEAF_TOOL,
  finish,
  sessionWithNodeAndServer,
} from "../support/exit_flow.mjs";

// Each signal with the milliseconds since the one before it.
const stops = [
  [["SIGTERM", 0]],
  [["SIGINT", 0]],
  [["SIGHUP", 0]],
  [["SIGTERM", 0], ["SIGHUP", 0]],
  [["SIGHUP", 0], ["SIGHUP", 200]],
];

for (const signals of stops) {
  const names = signals.map(([signal]) => signal).join(" then ");
  test(`${names} stops a node and a server that ignore it after their graces, and the app ends with 0`, async () => {
    const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
    try {
      const sent = Date.now();
      for (const [signal, after] of signals) {
        await sleep(after);
        process.kill(session.appPid, signal);
      }
      const took = await appEnded(session, sent);
      assertGracesWaited(took);
      await assertCleanEnd(session, children);
    } finally {
      await finish(session);
    }
  });
}
