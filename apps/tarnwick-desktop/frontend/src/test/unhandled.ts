// Node's own process object; the web UI's types do not know it.
declare const process: {
  on(event: "unhandledRejection", listener: (reason: unknown) => void): void;
  off(event: "unhandledRejection", listener: (reason: unknown) => void): void;
};

/** Collects the promise rejections that nothing handles until `stop` is called. */
export function collectUnhandledRejections() {
  const reasons: unknown[] = [];
  const record = (reason: unknown) => reasons.push(reason);
  process.on("unhandledRejection", record);
  return { reasons, stop: () => process.off("unhandledRejection", record) };
}

// Taken before any test fakes the timers: Node reports unhandled rejections only between tasks.
const realSetTimeout = setTimeout;

/** Waits for the next real task, by which Node has reported what went unhandled. */
export const nextTask = () => new Promise<void>((resolve) => realSetTimeout(resolve, 0));
