import { isBusyState, isOnlineState, stateLabels } from "./nodeState";

test.each([
  ["connecting", "Connecting…", false, false],
  ["joining", "Waiting for a job", true, false],
  ["training", "Training a model", true, true],
  ["serving", "Serving inference", true, true],
  ["idle", "Waiting for a job", true, false],
  ["draining", "Going offline…", false, false],
  ["offline", "Offline", false, false],
])("%s is labelled %s, online %s, busy %s", (state, label, online, busy) => {
  expect(stateLabels[state]).toBe(label);
  expect(isOnlineState(state)).toBe(online);
  expect(isBusyState(state)).toBe(busy);
});

test("an absent or unknown state is neither online nor busy and has no label", () => {
  for (const state of [null, undefined, "rebooting"]) {
    expect(isOnlineState(state)).toBe(false);
    expect(isBusyState(state)).toBe(false);
  }
  expect(stateLabels["rebooting"]).toBeUndefined();
  expect(stateLabels["toString"]).toBeUndefined();
});
