// The first start, going online and offline with the power button, and closing the window with a
// node running.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { By, isAlive, removeFolders, startSession, waitFor } from "../support/session.mjs";

const session = await startSession();
after(async () => {
  await session.close();
  removeFolders(session.folders);
});

const powerLook = async () => (await session.driver.findElement(By.css("button.power")).getAttribute("class")).split(" ")[1];
const tokensPerSecond = () => session.driver.findElement(By.css(".live .bignum-val")).getText();

test("the first start creates an account and shows it", async () => {
  await session.waitForText("Created for you", "the new account on My Node");
  await session.screenshot("my-node-offline");
  assert.equal(await powerLook(), "offline");
});

test("Connect reaches training with moving figures, and Disconnect returns to offline", async () => {
  await session.driver.findElement(By.css("button.power")).click();
  await waitFor(async () => ["connecting", "connected"].includes(await powerLook()), { what: "Connecting…" });
  await session.waitForText(/live · training/i, "the live card", 30_000);
  const first = await tokensPerSecond();
  await waitFor(async () => (await tokensPerSecond()) !== first, { what: "the figures to move" });
  await session.screenshot("my-node-training");
  assert.equal(session.toolChildren().length, 1, "one node runs");

  await session.driver.findElement(By.css("button.power")).click();
  await waitFor(async () => (await powerLook()) === "offline", { what: "offline", timeoutMs: 15_000 });
  await session.waitForText("Connect to join the pool");
  await waitFor(() => session.toolChildren().length === 0, { what: "the node to end" });
});

test("closing the window stops a running node", async () => {
  await session.driver.findElement(By.css("button.power")).click();
  const node = await waitFor(() => session.toolChildren()[0], { what: "the node to start" });
  await session.waitForText(/live · /i, "the node to report", 30_000);
  const ended = await session.close();
  assert.ok(ended.includes(node));
  assert.ok(!isAlive(node));
});
