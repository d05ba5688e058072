import { act } from "@testing-library/react";
import { vi } from "vitest";

/** Moves fake time on by `ms` and lets every answer and render that falls due settle. */
export async function advance(ms = 0): Promise<void> {
  await act(async () => {
    await vi.advanceTimersByTimeAsync(ms);
  });
}
