import { act, render, screen } from "@testing-library/react";

import { nodeStatus, telemetry } from "../test/records";
import { LiveCard } from "./LiveCard";
import { MeterRow } from "./MeterRow";

test.each([
  [1.7, "100%"],
  [-0.2, "0%"],
  [0.425, "43%"],
])("memory pressure %s shows %s", (value, text) => {
  const { container } = render(<MeterRow label="Memory pressure" value={value} />);
  expect(container.querySelector(".citycount")).toHaveTextContent(text);
  expect(container.querySelector(".meterfill")).toHaveStyle({ width: text });
});

test("the live card shows the rate, the session figures and the ticking online time", () => {
  vi.useFakeTimers();
  onTestFinished(() => {
    vi.useRealTimers();
  });
  vi.setSystemTime(100_000);
  const status = nodeStatus({ state: "serving", telemetry: telemetry({ tokens_per_s: 1500, mem_pressure: 0.5, thermal: "fair" }) });
  const { container } = render(<LiveCard status={status} stats={{ onlineSince: 100_000 - 61_000, tokens: 2.5e6, peakTps: 999 }} />);
  expect(container.querySelector("h2")).toHaveTextContent("Live · Serving");
  expect(container.querySelector(".bignum-val")).toHaveTextContent("1.5k");
  const tiles = [...container.querySelectorAll(".tile")].map((t) => t.textContent);
  expect(tiles).toEqual(["2.5MThis session · tokens", "999Peak · tok/s", "1m 1sOnline"]);
  expect(screen.getByText("Thermal").nextSibling).toHaveTextContent("fair");
  act(() => vi.advanceTimersByTime(2000));
  expect(container.querySelectorAll(".tileval")[2]).toHaveTextContent("1m 3s");
});

test("without telemetry the rate is 0 and there is no meter or thermal line", () => {
  const { container } = render(
    <LiveCard status={nodeStatus({ state: "training" })} stats={{ onlineSince: null, tokens: 0, peakTps: 0 }} />,
  );
  expect(container.querySelector("h2")).toHaveTextContent("Live · Training");
  expect(container.querySelector(".bignum-val")).toHaveTextContent("0");
  expect(container.querySelectorAll(".tileval")[2]).toHaveTextContent("0s");
  expect(container.querySelector(".meterrow")).toBeNull();
  expect(screen.queryByText("Thermal")).toBeNull();
});
