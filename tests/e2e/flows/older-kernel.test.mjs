// The app on the oldest kernel it supports (Linux 5.4: no close_range, no pidfd flags): the node and
// the local server start, hold none of the app's connections, and stop.
import assert from "node:assert/strict";
import { readdirSync, readFileSync, readlinkSync } from "node:fs";
import { test } from "node:test";

import { finish } from "../support/exit_flow.mjs";
import { By, olderKernel, startSession, waitFor } from "../support/session.mjs";

/** The sockets and pipes that process `pid` holds, from descriptor `from` on. */
function socketsAndPipes(pid, from = 0) {
  return readdirSync(`/proc/${pid}/fd`)
    .filter((fd) => Number(fd) >= from)
    .flatMap((fd) => {
      try {
        return [readlinkSync(`/proc/${pid}/fd/${fd}`)];
      } catch {
        return []; // closed meanwhile
      }
    })
    .filter((target) => /^(socket|pipe):/.test(target));
}

test("on Linux 5.4 the node and the local server start without the app's descriptors and stop", async () => {
  const session = await startSession(undefined, {}, olderKernel);
  try {
    await session.waitForText("Created for you", "the first start's account");
    assert.match(readFileSync(`/proc/${session.appPid}/status`, "utf8"), /^Seccomp:\s+2$/m, "the app runs under the filter");
    await session.driver.findElement(By.css("button.power")).click();
    await session.waitForText(/live · training/i, "the node's live card", 30_000);
    assert.equal(await session.invoke("start_local_serve", { source: "model-a" }), null);
    const children = await waitFor(() => session.toolChildren().length === 2 && session.toolChildren(), {
      what: "the node and the local server",
    });
    await session.screenshot("older-kernel-training");

    const appHolds = new Set(socketsAndPipes(session.appPid));
    for (const pid of children) {
      // Standard streams aside, which the app hands on on purpose.
      const inherited = socketsAndPipes(pid, 3).filter((target) => appHolds.has(target));
      assert.deepEqual(inherited, [], `child ${pid} holds none of the app's sockets and pipes`);
    }

    assert.equal(await session.invoke("stop_local_serve"), null);
    assert.equal(await session.invoke("go_offline"), null);
    await session.waitForText("Connect to join the pool");
    assert.deepEqual(session.toolChildren(), [], "both children have ended");
  } finally {
    await finish(session);
  }
});
