// In-memory stand-in for the shell's `window.__TARNWICK_IPC__`, for tests.
import { act } from "@testing-library/react";

import type { NativeIpc } from "../api/bridge";

type Args = Record<string, unknown>;
/** Answers one command: return a value or a promise; throw (or reject) to fail the invoke. */
export type CommandHandler = (args: Args) => unknown;

export interface IpcCall {
  cmd: string;
  args: Args;
}

interface Listener {
  event: string;
  handler: number;
}

export class FakeIpc {
  /** Every invoke in order, the bridge's own "plugin:event|…" commands included. */
  readonly calls: IpcCall[] = [];
  private readonly handlers = new Map<string, CommandHandler>();
  private readonly callbacks = new Map<number, (message: unknown) => void>();
  private readonly listeners = new Map<number, Listener>();
  private nextId = 1;

  readonly native: NativeIpc = {
    invoke: async (cmd, args) => {
      this.calls.push({ cmd, args });
      return this.dispatch(cmd, args);
    },
    registerCallback: (fn) => {
      const id = this.nextId++;
      this.callbacks.set(id, fn);
      return id;
    },
    unregisterCallback: (id) => {
      this.callbacks.delete(id);
    },
  };

  handle(cmd: string, handler: CommandHandler): this {
    this.handlers.set(cmd, handler);
    return this;
  }

  reply(cmd: string, value: unknown): this {
    return this.handle(cmd, () => value);
  }

  /** Makes `cmd` reject with `text`, as the backend rejects with its error text. */
  fail(cmd: string, text: string): this {
    return this.handle(cmd, () => Promise.reject(text));
  }

  /** The argument objects of every call of `cmd`. */
  argsOf(cmd: string): Args[] {
    return this.calls.filter((c) => c.cmd === cmd).map((c) => c.args);
  }

  countOf(cmd: string): number {
    return this.argsOf(cmd).length;
  }

  listenerCount(event: string): number {
    return [...this.listeners.values()].filter((l) => l.event === event).length;
  }

  /** Delivers an app-wide event to every live listener, inside act() so React settles. */
  emit(event: string, payload: unknown = null): void {
    act(() => {
      for (const [id, l] of this.listeners) {
        if (l.event === event) this.callbacks.get(l.handler)?.({ event, id, payload });
      }
    });
  }

  private dispatch(cmd: string, args: Args): unknown {
    // A test's own answer wins, so that it can refuse even the bridge's commands.
    const handler = this.handlers.get(cmd);
    if (handler) return handler(args);
    if (cmd === "plugin:event|listen") {
      const id = this.nextId++;
      this.listeners.set(id, { event: args.event as string, handler: args.handler as number });
      return id;
    }
    if (cmd === "plugin:event|unlisten") {
      this.listeners.delete(args.eventId as number);
      return null;
    }
    throw `no fake answer for ${cmd}`;
  }
}

/** Installs a fresh fake as the page's bridge and returns it. */
export function installFakeIpc(): FakeIpc {
  const fake = new FakeIpc();
  window.__TARNWICK_IPC__ = fake.native;
  return fake;
}

/** A promise together with the functions that settle it, to hold an answer back. */
export function deferred<T = unknown>() {
  let resolve!: (value: T) => void;
  let reject!: (reason: unknown) => void;
  const promise = new Promise<T>((res, rej) => {
    resolve = res;
    reject = rej;
  });
  return { promise, resolve, reject };
}
