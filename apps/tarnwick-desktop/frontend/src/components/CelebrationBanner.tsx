import { useEffect, useRef, useState } from "react";

import { isBusyState, type MaybeState } from "../lib/nodeState";

const SHOW_MS = 6000;

/** Cheers when the node turns from waiting to working; not when it only switches between kinds of work. */
export function CelebrationBanner({ state }: { state: MaybeState }) {
  const [shown, setShown] = useState<string | null>(null);
  const shownRef = useRef<string | null>(null);
  // null until the first state is seen, so a screen opened mid-job does not cheer.
  const wasBusy = useRef<boolean | null>(null);
  const timer = useRef<ReturnType<typeof setTimeout>>();

  useEffect(() => {
    const busy = isBusyState(state);
    if (wasBusy.current === false && busy && shownRef.current !== state) {
      shownRef.current = state!;
      setShown(state!);
      clearTimeout(timer.current);
      timer.current = setTimeout(() => {
        shownRef.current = null;
        setShown(null);
      }, SHOW_MS);
    }
    wasBusy.current = busy;
  }, [state]);

  useEffect(() => () => clearTimeout(timer.current), []);

  if (!shown) return null;
  return (
    <div className="celebrate" role="status">
      <span className="celebrate-emoji">🎉</span>
      Your Mac just got a job — {shown === "training" ? "training a model" : "serving inference"}!
    </div>
  );
}
