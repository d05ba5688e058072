const MISSING = "—";

/** A number grouped in thousands by the default locale. */
export function formatCount(value: number | null | undefined): string {
  return value == null ? MISSING : value.toLocaleString();
}

const UNITS: [number, string][] = [
  [1e9, "B"],
  [1e6, "M"],
  [1e3, "k"],
];

/** A token rate rounded to a whole number and grouped: "1,235 tok/s". */
export function formatTokPerS(rate: number): string {
  return `${formatCount(Math.round(rate))} tok/s`;
}

/** 1500 → "1.5k". The unit is picked before rounding, so 999 960 gives "1000.0k". */
export function abbreviate(value: unknown): string {
  if (typeof value !== "number" || !Number.isFinite(value)) return MISSING;
  for (const [size, unit] of UNITS) {
    // Dividing by a tenth of the unit keeps ties such as 1050 exact before rounding.
    if (value >= size) return (Math.round(value / (size / 10)) / 10).toFixed(1) + unit;
  }
  return String(Math.round(value));
}

/** "2h 5m", "4m 9s" or "7s". */
export function formatDuration(seconds: number): string {
  const t = Math.max(0, Math.floor(seconds));
  const h = Math.floor(t / 3600);
  const m = Math.floor((t % 3600) / 60);
  const r = t % 60;
  if (h > 0) return `${h}h ${m}m`;
  if (m > 0) return `${m}m ${r}s`;
  return `${r}s`;
}

/** First 8 and last 6 characters of a long key; a short text would not get shorter, so it stays whole. */
export function shortenKey(key: string): string {
  return key.length <= 14 ? key : `${key.slice(0, 8)}…${key.slice(-6)}`;
}

/** The text of anything thrown or rejected. */
export function errorText(error: unknown): string {
  if (typeof error === "string") return error;
  if (error instanceof Error) return error.message;
  return "Something went wrong.";
}
