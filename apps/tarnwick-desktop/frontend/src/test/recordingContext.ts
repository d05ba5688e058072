export interface DrawCall {
  op: string;
  args: unknown[];
}

export interface RecordedGradient {
  args: unknown[];
  stops: [number, string][];
}

/**
 * A stand-in 2D context that records every method call and property assignment in order
 * (assignments as "set <name>"), so tests can read back what a frame drew.
 */
export function recordingContext() {
  const calls: DrawCall[] = [];
  const props: Record<string | symbol, unknown> = {};
  const ctx = new Proxy(props, {
    get(_, key) {
      if (key in props) return props[key];
      return (...args: unknown[]) => {
        calls.push({ op: String(key), args });
        if (String(key).startsWith("create")) {
          const gradient: RecordedGradient & { addColorStop(o: number, c: string): void } = {
            args,
            stops: [],
            addColorStop(o, c) {
              gradient.stops.push([o, c]);
            },
          };
          return gradient;
        }
        return undefined;
      };
    },
    set(_, key, value) {
      props[key] = value;
      calls.push({ op: `set ${String(key)}`, args: [value] });
      return true;
    },
  }) as unknown as CanvasRenderingContext2D;
  const ops = (op: string) => calls.filter((c) => c.op === op).map((c) => c.args);
  return { ctx, calls, ops, clear: () => (calls.length = 0) };
}
