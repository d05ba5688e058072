import { act, render, screen } from "@testing-library/react";
import userEvent from "@testing-library/user-event";

import { ErrorProvider, useReportError } from "./ErrorProvider";

let report: (message: string) => void = () => {};

function Reporter() {
  report = useReportError();
  return null;
}

const messages = () => [...document.querySelectorAll(".toast-msg")].map((m) => m.textContent);
const say = (message: string) => act(() => report(message));

beforeEach(() => vi.useFakeTimers());
afterEach(() => vi.useRealTimers());

test("a toast shows for 8 seconds, oldest first, and equal messages are not merged", () => {
  render(<ErrorProvider><Reporter /></ErrorProvider>);
  expect(screen.getByRole("alert")).toHaveAttribute("aria-live", "assertive");
  say("first");
  act(() => vi.advanceTimersByTime(3000));
  say("second");
  say("second");
  expect(messages()).toEqual(["first", "second", "second"]);
  act(() => vi.advanceTimersByTime(4999));
  expect(messages()).toEqual(["first", "second", "second"]);
  act(() => vi.advanceTimersByTime(1));
  expect(messages()).toEqual(["second", "second"]);
  act(() => vi.advanceTimersByTime(3000));
  expect(messages()).toEqual([]);
});

test("a dismissed toast stays gone and its timer never removes a later toast", async () => {
  const user = userEvent.setup({ advanceTimers: vi.advanceTimersByTime });
  render(<ErrorProvider><Reporter /></ErrorProvider>);
  say("first");
  const close = screen.getByRole("button", { name: "Dismiss" });
  expect(close).toHaveTextContent("×");
  expect(close).toHaveAttribute("type", "button");
  await user.click(close);
  expect(messages()).toEqual([]);
  act(() => vi.advanceTimersByTime(4000));
  say("second");
  // The first toast's timer runs out now: it must find nothing, not the newer toast.
  act(() => vi.advanceTimersByTime(4000));
  expect(messages()).toEqual(["second"]);
  act(() => vi.advanceTimersByTime(4000));
  expect(messages()).toEqual([]);
});

test("the report function keeps its identity while toasts come and go", () => {
  render(<ErrorProvider><Reporter /></ErrorProvider>);
  const first = report;
  say("x");
  act(() => vi.advanceTimersByTime(8000));
  expect(report).toBe(first);
});

test("useReportError outside the provider throws", () => {
  // React rethrows render errors through the window's error event; keep the expected one quiet.
  vi.spyOn(console, "error").mockImplementation(() => {});
  const quiet = (e: ErrorEvent) => e.preventDefault();
  window.addEventListener("error", quiet);
  onTestFinished(() => window.removeEventListener("error", quiet));
  expect(() => render(<Reporter />)).toThrow("useReportError must be used within <ErrorProvider>");
});
