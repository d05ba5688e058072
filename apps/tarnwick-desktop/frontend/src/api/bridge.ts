// Page side of the shell's IPC bridge. The shell injects `window.__TARNWICK_IPC__` before any page script runs.

export interface NativeIpc {
  /** Rejects with the command's error text. */
  invoke(cmd: string, args: Record<string, unknown>): Promise<unknown>;
  registerCallback(fn: (message: unknown) => void): number;
  unregisterCallback(id: number): void;
}

declare global {
  interface Window {
    __TARNWICK_IPC__: NativeIpc;
  }
}

/** An app-wide event as it reaches a listener. */
export interface IpcEvent<T> {
  event: string;
  id: number;
  payload: T;
}

export type Unlisten = () => void;

// async so that a missing bridge surfaces as a rejection like any other failure.
export async function invoke<T>(cmd: string, args: Record<string, unknown> = {}): Promise<T> {
  return (await window.__TARNWICK_IPC__.invoke(cmd, args)) as T;
}

/** Listens to `event` from any target; resolves to the function that ends the subscription. */
export async function listen<T>(event: string, handler: (e: IpcEvent<T>) => void): Promise<Unlisten> {
  const native = window.__TARNWICK_IPC__;
  const handlerId = native.registerCallback((message) => handler(message as IpcEvent<T>));
  let eventId: number;
  try {
    eventId = await invoke<number>("plugin:event|listen", { event, target: { kind: "Any" }, handler: handlerId });
  } catch (e) {
    native.unregisterCallback(handlerId);
    throw e;
  }
  return () => {
    native.unregisterCallback(handlerId);
    // The callback is gone already, so a failed unlisten leaves nothing to deliver to.
    invoke("plugin:event|unlisten", { event, eventId }).catch(() => {});
  };
}

/**
 * For effect clean-ups: the returned function ends the subscription once it has been set up.
 * A refused subscription has nothing to end; its failure is caught here so that it goes unreported.
 */
export function unlistenLater(subscription: Promise<Unlisten>): () => void {
  const ready = subscription.catch(() => undefined);
  return () => void ready.then((unlisten) => unlisten?.());
}
