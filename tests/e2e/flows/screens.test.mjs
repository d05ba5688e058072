// Every tab with live data from the coordinator, sign-in with earnings, and the coordinator choice.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { By, removeFolders, startSession, waitFor } from "../support/session.mjs";

const session = await startSession();
after(async () => {
  await session.close();
  removeFolders(session.folders);
});

test("Jobs and Network show the coordinator's live figures", async () => {
  await session.openTab("Jobs");
  await session.waitForText("Network jobs");
  await waitFor(async () => (await session.driver.findElements(By.css(".jobrow"))).length > 0, { what: "the live jobs" });
  await session.screenshot("jobs");

  await session.openTab("Network");
  const nodes = async () => session.driver.findElement(By.xpath("//*[contains(@class,'tile')][.//*[normalize-space(.)='Nodes']]")).getText();
  await waitFor(async () => !(await nodes()).includes("—"), { what: "the node count" });
  await session.screenshot("network");
});

test("signing in shows the account's earnings", async () => {
  await session.openTab("Account");
  await session.click("Sign in");
  await session.waitForText("Accrued", "the earnings", 20_000);
  assert.match(await session.text(), /Online time/);
  await session.screenshot("account");
});

test("a coordinator that cannot be used is refused with its reason; one that can is taken", async () => {
  await session.openTab("Settings");
  await session.click("Custom");
  const input = await session.driver.findElement(By.css("input[placeholder='wss://coordinator.example.com']"));
  await input.clear();
  await input.sendKeys('wss://bad"quote.example.com');
  await session.click("Use");
  const refused = await session.waitForText("Rejected: ", "the refusal");
  assert.match(refused, /Rejected: set active target/);
  await session.screenshot("settings-refused");

  await session.click("Local");
  await session.waitForText("Coordinator updated");
  await session.screenshot("settings");
});
