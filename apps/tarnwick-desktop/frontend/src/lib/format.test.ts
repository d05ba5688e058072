import { abbreviate, errorText, formatCount, formatDuration, shortenKey } from "./format";

test.each([
  [999, "999"],
  [0.5, "1"],
  [1500, "1.5k"],
  [1050, "1.1k"],
  [2.5e6, "2.5M"],
  [3.2e9, "3.2B"],
  [999_960, "1000.0k"],
  [999_949, "999.9k"],
  [null, "—"],
  [undefined, "—"],
  ["12", "—"],
  [NaN, "—"],
  [Infinity, "—"],
])("abbreviate(%s) is %s", (value, text) => {
  expect(abbreviate(value)).toBe(text);
});

test.each([
  [59.9, "59s"],
  [61, "1m 1s"],
  [249, "4m 9s"],
  [3600, "1h 0m"],
  [7500, "2h 5m"],
  [-5, "0s"],
])("formatDuration(%s) is %s", (seconds, text) => {
  expect(formatDuration(seconds)).toBe(text);
});

test("formatCount groups by the locale and shows a dash for nothing", () => {
  expect(formatCount(0)).toBe("0");
  expect(formatCount(1234567)).toBe((1234567).toLocaleString());
  expect(formatCount(null)).toBe("—");
  expect(formatCount(undefined)).toBe("—");
});

test("shortenKey keeps the first 8 and last 6 characters of a long key", () => {
  const key = "0123456789abcdef".repeat(4);
  expect(shortenKey(key)).toBe("01234567…abcdef");
  expect(shortenKey("short")).toBe("short");
});

test.each([
  ["node already running", "node already running"],
  [new Error("boom"), "boom"],
  [{ code: 1 }, "Something went wrong."],
  [undefined, "Something went wrong."],
])("errorText(%s)", (thrown, text) => {
  expect(errorText(thrown)).toBe(text);
});
