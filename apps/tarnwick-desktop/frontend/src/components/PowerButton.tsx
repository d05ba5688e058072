import type { MaybeState } from "../lib/nodeState";

export type PowerLook = "offline" | "connecting" | "connected" | "disconnecting";

export function powerVisualState(state: MaybeState, online: boolean, busy: boolean): PowerLook {
  if (online) return busy ? "disconnecting" : "connected";
  if (state === "draining") return "disconnecting";
  if (state === "connecting" || busy) return "connecting";
  return "offline";
}

export const powerLabels: Record<PowerLook, string> = {
  offline: "Connect",
  connecting: "Connecting",
  connected: "Connected",
  disconnecting: "Disconnecting",
};

const WAITING = "You're in the pool. We'll put your Mac to work the moment a job matches.";
const captions: Partial<Record<string, string>> = Object.assign(Object.create(null), {
  training: "Your Mac is training a model right now. Thank you! 🌳",
  serving: "Your Mac is answering live inference requests.",
  joining: WAITING,
  idle: WAITING,
  connecting: "Reaching the Tarnwick network…",
  draining: "Wrapping up cleanly so your node exits without penalty…",
});

export function powerCaption(state: MaybeState): string {
  return (state && captions[state]) || "Connect to join the pool and put your Mac to work.";
}

interface PowerButtonProps {
  state: MaybeState;
  online: boolean;
  busy: boolean;
  onToggle: () => void;
}

export function PowerButton({ state, online, busy, onToggle }: PowerButtonProps) {
  const look = powerVisualState(state, online, busy);
  return (
    <div className={`power-wrap ${look}`}>
      <button
        type="button"
        className={`power ${look}`}
        disabled={busy}
        aria-pressed={online}
        aria-busy={look === "connecting" || look === "disconnecting"}
        onClick={onToggle}
      >
        <span className="power-dot" />
        {powerLabels[look]}
      </button>
    </div>
  );
}
