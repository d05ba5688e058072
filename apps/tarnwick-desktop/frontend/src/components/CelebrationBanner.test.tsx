import { act, render, screen } from "@testing-library/react";

import { CelebrationBanner } from "./CelebrationBanner";

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

const banner = () => screen.queryByRole("status");
const wait = (ms: number) => act(() => vi.advanceTimersByTime(ms));

test("joining → training cheers for 6 seconds, even when the work stops earlier", () => {
  const { rerender } = render(<CelebrationBanner state="joining" />);
  expect(banner()).toBeNull();
  rerender(<CelebrationBanner state="training" />);
  expect(banner()).toHaveClass("celebrate");
  expect(banner()).toHaveTextContent("🎉Your Mac just got a job — training a model!");
  expect(banner()?.querySelector(".celebrate-emoji")).toHaveTextContent("🎉");
  rerender(<CelebrationBanner state="idle" />);
  wait(5999);
  expect(banner()).not.toBeNull();
  wait(1);
  expect(banner()).toBeNull();
});

test("training → serving does not cheer", () => {
  const { rerender } = render(<CelebrationBanner state="training" />);
  rerender(<CelebrationBanner state="serving" />);
  expect(banner()).toBeNull();
});

test("a first record that is already working cheers once the app has started", () => {
  const { rerender } = render(<CelebrationBanner state={undefined} />);
  rerender(<CelebrationBanner state="serving" />);
  expect(banner()).toHaveTextContent("Your Mac just got a job — serving inference!");
});

test("coming back to the screen mid-job shows nothing", () => {
  render(<CelebrationBanner state="training" />);
  expect(banner()).toBeNull();
});

test("the other kind of work replaces the text and restarts the 6 seconds; the same kind changes nothing", () => {
  const { rerender } = render(<CelebrationBanner state="idle" />);
  rerender(<CelebrationBanner state="training" />);
  wait(4000);
  rerender(<CelebrationBanner state="idle" />);
  rerender(<CelebrationBanner state="training" />);
  wait(2000);
  expect(banner()).toBeNull(); // the first timer still hides it

  rerender(<CelebrationBanner state="idle" />);
  rerender(<CelebrationBanner state="training" />);
  wait(4000);
  rerender(<CelebrationBanner state="idle" />);
  rerender(<CelebrationBanner state="serving" />);
  expect(banner()).toHaveTextContent("serving inference");
  wait(5999);
  expect(banner()).not.toBeNull();
  wait(1);
  expect(banner()).toBeNull();
});
