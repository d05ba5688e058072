// A stop signal ends the app as closing its window does.
import { test } from "node:test";

import {
  appEnded,
  assertCleanEnd,
  assertGracesWaited,
  DEAF_TOOL,
  finish,
  sessionWithNodeAndServer,
} from "../support/exit_flow.mjs";

for (const signal of ["SIGTERM", "SIGINT", "SIGHUP"]) {
  test(`${signal} stops a node and a server that ignore it after their graces, and the app ends with 0`, async () => {
    const { session, children } = await sessionWithNodeAndServer(DEAF_TOOL);
    try {
      const sent = Date.now();
      process.kill(session.appPid, signal);
      const took = await appEnded(session, sent);
      assertGracesWaited(took);
      await assertCleanEnd(session, children);
    } finally {
      await finish(session);
    }
  });
}

