// The local inference server: start it, chat with a streamed answer, stop it; closing the window
// stops a running server.
import assert from "node:assert/strict";
import { after, test } from "node:test";

import { By, isAlive, removeFolders, startSession, waitFor } from "../support/session.mjs";

const session = await startSession();
after(async () => {
  await session.close();
  removeFolders(session.folders);
});

const lastAnswer = async () => {
  const answers = await session.driver.findElements(By.css(".msg.assistant"));
  return answers.length ? answers[answers.length - 1].getText() : "";
};

test("start the server, get a streamed answer, stop it", async () => {
  await session.openTab("Chat");
  await session.click("Start");
  await session.waitForText("Serving nanogpt-tiny", "the server to run", 30_000);
  const input = await session.driver.findElement(By.css("input[placeholder='Message…']"));
  await input.sendKeys("Hello there");
  await session.click("Send");
  const partial = await waitFor(async () => {
    const text = await lastAnswer();
    return text && text !== "…" && text;
  }, { what: "the first words of the answer" });
  await waitFor(async () => (await lastAnswer()).length > partial.length, { what: "more words to stream in" });
  await waitFor(async () => session.button("Send").isEnabled(), { what: "the answer to end", timeoutMs: 60_000 });
  await session.screenshot("chat");

  await session.click("Stop");
  await waitFor(async () => (await session.button("Start").isEnabled()), { what: "the server to stop" });
  await waitFor(() => session.toolChildren().length === 0, { what: "the server process to end" });
});

test("closing the window stops a running server", async () => {
  await session.click("Start");
  await session.waitForText("Serving nanogpt-tiny", "the server to run", 30_000);
  const server = session.toolChildren()[0];
  assert.ok(server);
  await session.close();
  assert.ok(!isAlive(server));
});
