import { useEffect } from "react";

/**
 * Runs `poll` at once and then every `ms` on a fixed interval, whether or not the previous
 * call has ended, for as long as the component is mounted. `poll` is the one from the first
 * render, so it should only use state setters and module functions.
 */
export function usePolling(poll: () => void, ms: number): void {
  useEffect(() => {
    poll();
    const id = setInterval(poll, ms);
    return () => clearInterval(id);
  }, [ms]);
}
