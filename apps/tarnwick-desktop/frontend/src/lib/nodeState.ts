/** Labels of the node's states; the tray uses the same words. No prototype, so an unknown state has no label. */
export const stateLabels: Readonly<Partial<Record<string, string>>> = Object.assign(Object.create(null), {
  connecting: "Connecting…",
  joining: "Waiting for a job",
  training: "Training a model",
  serving: "Serving inference",
  idle: "Waiting for a job",
  draining: "Going offline…",
  offline: "Offline",
});

export type MaybeState = string | null | undefined;

export const isOnlineState = (state: MaybeState) =>
  state === "joining" || state === "training" || state === "serving" || state === "idle";

export const isBusyState = (state: MaybeState) => state === "training" || state === "serving";
