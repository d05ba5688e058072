// What the user sets is kept: the RAM allowance and the city are still there after a restart.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { By, freshFolders, removeFolders, startSession, waitFor } from "../support/session.mjs";

const folders = freshFolders();
after(() => removeFolders(folders));

const ramText = (session) => session.driver.findElement(By.css(".rangeval")).getText();
const cityInput = (session) => session.driver.findElement(By.css("input[placeholder^='City']"));

test("the RAM allowance and the city survive a restart of the app", async () => {
  const first = await startSession(folders);
  try {
    await first.openTab("Settings");
    const slider = await first.driver.findElement(By.css("input[type=range]"));
    const before = await waitFor(async () => (await ramText(first)).includes("GB") && ramText(first), {
      what: "the RAM allowance",
    });
    // A click moves the range to the pointer like a short drag; the allowance is stored on release.
    await first.driver.actions().move({ origin: slider }).press().release().perform();
    const ram = await waitFor(async () => (await ramText(first)) !== before && ramText(first), {
      what: "the slider to move",
    });
    assert.doesNotMatch(ram, /auto-detected/);
    await cityInput(first).sendKeys("Lisbon");
    await first.click("Save");
    await first.waitForText("Saved.");
    await first.screenshot("settings-saved");
    await first.close();

    const second = await startSession(folders);
    try {
      await second.openTab("Settings");
      await waitFor(async () => (await cityInput(second).getAttribute("value")) === "Lisbon", { what: "the city" });
      assert.equal(await ramText(second), ram);
    } finally {
      await second.close();
    }
  } catch (e) {
    await first.close().catch(() => {});
    throw e;
  }
});
