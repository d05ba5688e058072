import { render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";

import { PowerButton, powerCaption, powerVisualState } from "./PowerButton";

test.each([
  [true, true, "training", "disconnecting"],
  [true, false, "idle", "connected"],
  [false, false, "draining", "disconnecting"],
  [false, true, "draining", "disconnecting"],
  [false, false, "connecting", "connecting"],
  [false, true, "offline", "connecting"],
  [false, true, undefined, "connecting"],
  [false, false, "offline", "offline"],
  [false, false, undefined, "offline"],
] as const)("online %s, busy %s, state %s looks %s", (online, busy, state, look) => {
  expect(powerVisualState(state, online, busy)).toBe(look);
});

test.each([
  ["offline", false, false, "Connect", false],
  ["connecting", false, false, "Connecting", true],
  ["idle", true, false, "Connected", false],
  ["serving", true, true, "Disconnecting", true],
] as const)("in state %s the button reads its look", (state, online, busy, label, moving) => {
  render(<PowerButton state={state} online={online} busy={busy} onToggle={() => {}} />);
  const button = screen.getByRole("button", { name: label });
  const look = powerVisualState(state, online, busy);
  expect(button).toHaveClass("power", look);
  expect(button.parentElement).toHaveClass("power-wrap", look);
  expect(button.querySelector(".power-dot")).not.toBeNull();
  expect(button).toHaveAttribute("aria-pressed", String(online));
  expect(button).toHaveAttribute("aria-busy", String(moving));
  expect((button as HTMLButtonElement).disabled).toBe(busy);
});

test("a click runs the given action, and a busy button takes no clicks", async () => {
  const user = userEvent.setup();
  const toggle = vi.fn();
  const { rerender } = render(<PowerButton state="draining" online={false} busy={false} onToggle={toggle} />);
  await user.click(screen.getByRole("button"));
  expect(toggle).toHaveBeenCalledTimes(1);
  rerender(<PowerButton state="offline" online={false} busy onToggle={toggle} />);
  await user.click(screen.getByRole("button"));
  expect(toggle).toHaveBeenCalledTimes(1);
});

test.each([
  ["training", "Your Mac is training a model right now. Thank you! 🌳"],
  ["serving", "Your Mac is answering live inference requests."],
  ["joining", "You're in the pool. We'll put your Mac to work the moment a job matches."],
  ["idle", "You're in the pool. We'll put your Mac to work the moment a job matches."],
  ["connecting", "Reaching the Tarnwick network…"],
  ["draining", "Wrapping up cleanly so your node exits without penalty…"],
  ["offline", "Connect to join the pool and put your Mac to work."],
  [undefined, "Connect to join the pool and put your Mac to work."],
  ["toString", "Connect to join the pool and put your Mac to work."],
])("caption for %s", (state, caption) => {
  expect(powerCaption(state)).toBe(caption);
});
